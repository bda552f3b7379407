#pragma once

#include <string>
#include <vector>

namespace wendrel::app {

// The first of a parse's error lines without the name of its source, which a text parsed from memory lacks:
// "Line: 3 Col: 31 Error: ..."; empty when the parse found none.
std::string ParseErrorText(const std::vector<std::u16string>& errors);

}  // namespace wendrel::app
