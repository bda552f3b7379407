#include "output/rtf_text_detail.h"

#include <array>
#include <charconv>
#include <cmath>

#include "xml/colors.h"
#include "xml/string_utils.h"

namespace wendrel::output {

namespace {

struct FamilyEntry {
  std::u16string_view typeface;
  std::u16string_view family;
};

// Typefaces whose RTF font family is known; any other is "nil".
constexpr std::array<FamilyEntry, 9> kFamilyMap = {{
    {u"Times New Roman", u"roman"},
    {u"Palatino", u"roman"},
    {u"Arial", u"swiss"},
    {u"Courier New", u"modern"},
    {u"Pica", u"modern"},
    {u"Cursive", u"script"},
    {u"Old English", u"decor"},
    {u"Symbol", u"tech"},
    {u"Miriam", u"bidi"},
}};

void AppendUnicode(std::string& out, char16_t unit) {
  // RTF reads N as a signed 16-bit number.
  const int signedUnit = unit >= 0x8000 ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
  out += "\\u";
  RtfAppendDecimal(out, signedUnit);
  out += '?';
}

}  // namespace

void RtfAppendEscaped(std::string& out, std::u16string_view text) {
  for (const char16_t unit : text) {
    switch (unit) {
      case u'\\': out += "\\\\"; break;
      case u'{': out += "\\{"; break;
      case u'}': out += "\\}"; break;
      case u'\t': out += "\\tab "; break;
      // Control characters other than tab, such as a line feed, go out as their own byte.
      default:
        if (unit > 0x7F)
          AppendUnicode(out, unit);
        else
          out += static_cast<char>(unit);
    }
  }
}

std::string RtfEscapeText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  RtfAppendEscaped(out, text);
  return out;
}

std::string RtfRawText(std::u16string_view text, bool inTable) {
  const std::string_view paragraph = inTable ? "\\par\\intbl " : "\\par ";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A CR that is not followed by LF is kept as its byte, so only LF and CR LF make a paragraph
    // mark.
    if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // the LF writes the mark
    if (unit == u'\n')
      out += paragraph;
    else if (unit > 0x7F)
      AppendUnicode(out, unit);
    else
      out += static_cast<char>(unit);
  }
  return out;
}

bool RtfIsBalanced(std::u16string_view rtf) {
  long depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    // A backslash and the unit after it are skipped together, so "\{" and "\}" leave the depth
    // alone: "{\}}" goes to depth 1 and then back to 0, and is balanced.
    if (rtf[i] == u'\\') {
      if (++i == rtf.size()) return false;  // a lone backslash would swallow what follows
    } else if (rtf[i] == u'{') {
      ++depth;
    } else if (rtf[i] == u'}' && --depth < 0) {
      return false;
    }
  }
  return depth == 0;
}

std::string RtfSafeRawText(std::u16string_view text, bool inTable) {
  // Unbalanced text is escaped so that its braces appear as text instead of opening or closing
  // groups of the surrounding document.
  return RtfIsBalanced(text) ? RtfRawText(text, inTable) : RtfEscapeText(text);
}

std::u16string ColorToRTF(std::u16string_view value) {
  std::uint8_t r = 0, g = 0, b = 0;
  if (!value.empty()) xml::XpColorNameToRGB(value, r, g, b);
  return u"\\red" + RtfDecimal(r) + u"\\green" + RtfDecimal(g) + u"\\blue" + RtfDecimal(b) + u";";
}

std::u16string_view RtfFontFamily(std::u16string_view typeface) {
  // Both sides are upper-cased before comparing, so "arial" finds "Arial" and gives "swiss".
  const std::u16string wanted = xml::XpUpperCase(typeface);
  for (const FamilyEntry& entry : kFamilyMap)
    if (xml::XpUpperCase(entry.typeface) == wanted) return entry.family;
  return u"nil";
}

std::u16string RtfDecimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

void RtfAppendDecimal(std::string& out, int64_t value) {
  // The longest int64_t, "-9223372036854775808", has 20 characters, so 24 always suffice.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

int32_t ScaleValue(int32_t n) {
  // Whole units of 1/100 keep 16 x 1.15 = 18.4 exact; halves (n x 115 ending in 50) go to the even side.
  const int64_t hundredths = static_cast<int64_t>(n) * 115;
  int64_t whole = hundredths / 100;
  int64_t rest = hundredths % 100;
  // Division truncates toward zero, and borrowing one from whole brings rest into 0..99. For
  // example, n = -10 gives -1150, so whole becomes -12 and rest 50; -12 is even, so it stays.
  if (rest < 0) rest += 100, --whole;
  // n = 10 gives 1150, and whole 11 is odd, so the result is 12; n = 30 gives 3450, and whole 34
  // is even, so the result stays 34.
  if (rest > 50 || (rest == 50 && whole % 2 != 0)) ++whole;
  return static_cast<int32_t>(whole);
}

}  // namespace wendrel::output
