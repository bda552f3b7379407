#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace wendrel::xml {

// Per-character conversions between UCS-4 (char32_t), UTF-16 units, UTF-8 byte sequences,
// ISO-8859-1 and windows-1252 bytes. Each answers whether it succeeded and gives its result
// through the out-parameter.

bool XpIso88591ToUcs4(std::uint8_t byte, char32_t& ch);
// windows-1252: bytes 80-9F carry typographic characters (euro sign, quotes, dashes); the five
// bytes the code page leaves unassigned read as the C1 control of the same value.
bool XpWindows1252ToUcs4(std::uint8_t byte, char32_t& ch);
bool XpUcs4ToIso88591(char32_t ch, std::uint8_t& byte);

// One UTF-16 unit; fails (yielding 0) for characters above U+FFFF.
bool XpUcs4ToWideChar(char32_t ch, char16_t& unit);
// Below U+10000 one unit and a second unit of 0; up to U+10FFFF a surrogate pair.
bool XpUcs4ToUtf16(char32_t ch, char16_t& unit1, char16_t& unit2);
// unit1 outside the surrogates: itself; a high surrogate followed by a low one: the pair's
// character with secondUsed set; any other surrogate arrangement fails.
bool XpUtf16ToUcs4(char16_t unit1, char16_t unit2, char32_t& ch, bool& secondUsed);
// Appends ch to text, as a surrogate pair above U+FFFF. Answers False (and appends nothing) above
// U+10FFFF.
bool XpAppendUcs4(std::u16string& text, char32_t ch);

// A UTF-8 sequence: element 0 holds the byte count, elements 1.. the bytes.
using TXpUtf8Buffer = std::array<std::uint8_t, 7>;

// Writes 1 to 6 bytes (the historical forms above U+10FFFF included); never fails.
bool XpUcs4ToUtf8(char32_t ch, TXpUtf8Buffer& buffer);
// Length of the sequence a lead byte starts: 1-6, or 0 for a byte that cannot lead.
int XpUtf8SequenceLength(std::uint8_t lead);
// Decodes count bytes (which must equal buffer[0]). Refuses bad continuation bytes, overlong
// forms, encoded surrogates and values above U+10FFFF.
bool XpUtf8ToUcs4(const TXpUtf8Buffer& buffer, int count, char32_t& ch);

}  // namespace wendrel::xml
