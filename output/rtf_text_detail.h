#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wendrel::output {

// The RTF text functions write 7-bit bytes: a document is ASCII by construction, one byte per character.

// Text as an RTF document carries it: "\", "{" and "}" escaped, a tab as "\tab ", and every character
// above U+007F as "\uN?" (N the signed 16-bit unit, a surrogate pair as two), so the file stays 7-bit.
void RtfAppendEscaped(std::string& out, std::u16string_view text);
std::string RtfEscapeText(std::u16string_view text);
// Raw RTF from a style sheet: passed as it stands except that each line break (LF, or CR LF) becomes a
// paragraph mark ("\par\intbl " inside a table) and characters above U+007F become "\uN?".
std::string RtfRawText(std::u16string_view text, bool inTable);
// True when raw RTF closes every group it opens, closes none it did not open, and does not end inside a
// control symbol; only such text can be written as it stands without breaking the document around it.
bool RtfIsBalanced(std::u16string_view rtf);
// Raw RTF as RtfRawText gives it when it is balanced, otherwise escaped as plain text.
std::string RtfSafeRawText(std::u16string_view text, bool inTable);
// A colour table entry "\redR\greenG\blueB;" of a colour name or "#rrggbb" (case ignored).
std::u16string ColorToRTF(std::u16string_view value);
// The RTF font family of a typeface ("roman", "swiss", ...); "nil" for a typeface the map lacks.
std::u16string_view RtfFontFamily(std::u16string_view typeface);
// A whole number in decimal, as control words and table numbers carry it.
std::u16string RtfDecimal(int64_t value);
void RtfAppendDecimal(std::string& out, int64_t value);
// A vertical advance: n x 1.15 rounded to the nearest integer, halves to even.
int32_t ScaleValue(int32_t n);

}  // namespace wendrel::output
