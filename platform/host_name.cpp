#include "platform/host_name.h"

#include <idn2.h>

#include <algorithm>

namespace wendrel::platform {

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What a host name's ASCII form may hold: letters, digits, hyphens and dots, and the underscore that
// names in use carry. Anything else is a delimiter somewhere the name goes: ':' and '@' in an address,
// '/' in a request line, a blank in the Host field and in CONNECT.
bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// libidn2's look-up form of a UTF-8 name under the given processing flags; IDN2_OK or its error.
int LookupForm(const std::string& host, int flags, std::string& ascii) {
  char* output = nullptr;
  const int status =
      idn2_lookup_u8(reinterpret_cast<const uint8_t*>(host.c_str()), reinterpret_cast<uint8_t**>(&output), flags);
  if (status == IDN2_OK) ascii = output;
  idn2_free(output);
  return status;
}

// libidn2's ASCII form of a name that is not all ASCII, in ascii; why it has none, or empty.
std::string MapToAscii(const std::string& name, std::string& ascii) {
  if (name.find('\0') != std::string::npos) return "Host name '" + name + "' has no ASCII form: it holds a NUL byte";
  int status = LookupForm(name, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL, ascii);
  // Names that only the older rules allow (a symbol, a joiner out of context) are still reached by the
  // transitional mapping, as browsers reach them.
  if (status != IDN2_OK && LookupForm(name, IDN2_NFC_INPUT | IDN2_TRANSITIONAL, ascii) == IDN2_OK) status = IDN2_OK;
  if (status != IDN2_OK) return "Host name '" + name + "' has no ASCII form: " + idn2_strerror(status);
  return {};
}

}  // namespace

AsciiHostName HostNameToAscii(std::string_view host) {
  const std::string name(host);
  std::string ascii = name;
  if (!IsAscii(host)) {
    if (std::string error = MapToAscii(name, ascii); !error.empty()) return {{}, std::move(error)};
  }
  // The mapping makes ':' of a fullwidth colon and a blank of an ideographic space.
  const auto stray = std::find_if_not(ascii.begin(), ascii.end(), IsHostNameChar);
  if (stray == ascii.end()) return {std::move(ascii), {}};
  return {{},
          "Host name '" + name + "' holds '" + std::string(1, *stray) + "'" +
              (ascii == name ? "" : " in its ASCII form '" + ascii + "'") +
              ": a host name holds only letters, digits, hyphens, underscores and dots"};
}

}  // namespace wendrel::platform
