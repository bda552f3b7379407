#pragma once

#include <string>
#include <string_view>

namespace wendrel::xml {

// Whole-text conversions between the library's UTF-16 strings and UTF-8 (the application's text,
// file names, exception texts). A lone surrogate or a malformed UTF-8 sequence becomes U+FFFD.
std::string XpToUtf8(std::u16string_view text);
std::u16string XpFromUtf8(std::string_view text);

}  // namespace wendrel::xml
