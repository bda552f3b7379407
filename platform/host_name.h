#pragma once

#include <string>
#include <string_view>

namespace wendrel::platform {

// A host name in the form name servers and the HTTP Host field know. A name of ASCII characters only
// stays as it is (an "xn--" name included); an international name becomes its ASCII form, mapped to
// small letters and normalised first ("BÜCHER.example" gives "xn--bcher-kva.example"). A name whose
// ASCII form holds anything but letters, digits, hyphens, underscores and dots has none: the mapping
// makes ':', '@', '/' and blanks of their fullwidth and ideographic forms, and those would end the
// host wherever it is written.
struct AsciiHostName {
  std::string name;   // the ASCII form; empty when the name has none
  std::string error;  // why the name has no usable ASCII form, naming it; empty when it has one
};
AsciiHostName HostNameToAscii(std::string_view host);

}  // namespace wendrel::platform
