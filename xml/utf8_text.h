#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendrel::xml {

// Whole-text conversions between the library's UTF-16 strings and UTF-8 (the application's text,
// file names, exception texts). A lone surrogate or a malformed UTF-8 sequence becomes U+FFFD.
std::string XpToUtf8(std::u16string_view text);
std::u16string XpFromUtf8(std::string_view text);
// The character of the UTF-8 sequence that starts at pos in text, and the sequence's length in bytes; 0 when
// the sequence there is malformed or cut short.
std::size_t XpDecodeUtf8At(std::string_view text, std::size_t pos, char32_t& ch);
// The UTF-8 sequence of ch appended to text; U+FFFD for a surrogate or a value past U+10FFFF.
void XpAppendUtf8(std::string& text, char32_t ch);

}  // namespace wendrel::xml
