#pragma once

#include <string_view>

namespace wendrel::xml {

// The character classes of XML 1.0 (Second Edition), each exactly the production of its name.
bool XpIsChar(char32_t ch);
bool XpIsBaseChar(char32_t ch);
bool XpIsIdeographic(char32_t ch);
bool XpIsLetter(char32_t ch);  // BaseChar or Ideographic
bool XpIsCombiningChar(char32_t ch);
bool XpIsDigitChar(char32_t ch);
bool XpIsExtender(char32_t ch);
bool XpIsPubidChar(char32_t ch);
bool XpIsNameStartChar(char32_t ch);  // Letter, "_" or ":"
// Letter, Digit, ".", "-", "_", ":", CombiningChar or Extender.
bool XpIsNameChar(char32_t ch);
// XML white space: blank, tab, carriage return or line feed.
constexpr bool XpIsWhitespace(char32_t ch) { return ch == U' ' || ch == U'\t' || ch == U'\r' || ch == U'\n'; }
// A UTF-16 unit in D800-DFFF.
bool XpIsSurrogate(char16_t unit);
// XpIsNameStartChar for the first character of a name, XpIsNameChar for the others.
bool XpIsValidNameChar(bool first, char16_t unit);

}  // namespace wendrel::xml
