#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// Appends markup as the bytes of an ISO-8859-1 file. The writer leaves only ASCII in text and attribute
// values; what else remains (in names, comments and instructions) is written as its ISO-8859-1 byte, and
// a character beyond that as a character reference.
void AppendAsciiMarkup(std::u16string_view markup, std::string& bytes);

}  // namespace wendrel::app
