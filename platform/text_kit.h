#pragma once

#include <string>
#include <string_view>

namespace wendrel::platform {

// The small text kit every room shares: trimming, ASCII lower-casing and markup escaping, for UTF-8
// (std::string) and UTF-16 (std::u16string) alike, and case folding of UTF-8 text for searches that ignore
// case. Apart from the fold, only ASCII characters are ever removed, changed or escaped, so a multi-byte
// character passes through untouched.

// White space as XML reads it: blank, tab, CR and LF.
inline constexpr std::string_view kXmlSpace = " \t\r\n";
// White space as isspace reads it in the C locale: XML's four, vertical tab and form feed.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";

// text without the leading (TrimStart), trailing (TrimEnd) or both (Trim) characters that are in
// blanks, which holds ASCII characters only. The result lies inside text; an all-blank text gives the
// empty part at its end.
std::string_view TrimStart(std::string_view text, std::string_view blanks = kXmlSpace);
std::u16string_view TrimStart(std::u16string_view text, std::string_view blanks = kXmlSpace);
std::string_view TrimEnd(std::string_view text, std::string_view blanks = kXmlSpace);
std::u16string_view TrimEnd(std::u16string_view text, std::string_view blanks = kXmlSpace);
std::string_view Trim(std::string_view text, std::string_view blanks = kXmlSpace);
std::u16string_view Trim(std::u16string_view text, std::string_view blanks = kXmlSpace);
// text without the leading and trailing blanks and control characters (every unit up to U+0020).
std::string_view TrimControls(std::string_view text);
std::u16string_view TrimControls(std::u16string_view text);

// The small letter of an ASCII capital; every other unit as it is.
char LowerAscii(char c);
char16_t LowerAscii(char16_t c);
// text with its ASCII capitals in small letters.
std::string LowerCase(std::string_view text);
std::u16string LowerCase(std::u16string_view text);
// True when a and b differ only in the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);

// UTF-8 text with every character in its simple case folding, the form in which text is compared when its
// case does not count: small letters for most scripts ("ЁЛКИ" and "Ёлки" both give "ёлки"), a final sigma
// as sigma, Cherokee in its capitals. A character whose folding is more than one character ("ß", "İ") stays
// as it is. Bytes that are not UTF-8 pass through unchanged.
std::string FoldCase(std::string_view text);

// The markup characters EscapeMarkup writes as references: the least for text content, text with ">" as
// well, the least for a double-quoted attribute value, and all five.
inline constexpr std::string_view kTextMarkup = "&<";
inline constexpr std::string_view kTextMarkupAndGt = "&<>";
inline constexpr std::string_view kAttributeMarkup = "&<\"";
inline constexpr std::string_view kAllMarkup = "&<>\"'";
// text with each character of markup that it holds written as its named reference: "&amp;", "&lt;",
// "&gt;", "&quot;" and "&apos;"; every other character as it is.
std::string EscapeMarkup(std::string_view text, std::string_view markup);
std::u16string EscapeMarkup(std::u16string_view text, std::string_view markup);

}  // namespace wendrel::platform
