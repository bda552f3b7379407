/*
 * Converts single characters between UCS-4 and UTF-16 units, UTF-8 sequences, and ISO-8859-1 and
 * windows-1252 bytes. Each function answers success and writes its result through an
 * out-parameter. The UTF-8 encoder and decoder share the table of minimum values per length, and
 * XpAppendUcs4 builds on XpUcs4ToUtf16.
 */
#include "xml/char_conversions_detail.h"

namespace wendrel::xml {
namespace {

constexpr char32_t kMaxUnicode = 0x10FFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kHighSurrogateLast = 0xDBFF;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kLowSurrogateLast = 0xDFFF;

// windows-1252 bytes 80-9F; 0 marks the bytes the code page leaves unassigned.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The smallest character that needs a sequence of the given length; anything below is overlong.
constexpr char32_t kUtf8MinimumForLength[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

// Covers both surrogate ranges; it is used to refuse UTF-8 that encodes a surrogate.
bool IsSurrogateValue(char32_t ch) { return ch >= kHighSurrogateFirst && ch <= kLowSurrogateLast; }

}  // namespace

bool XpIso88591ToUcs4(std::uint8_t byte, char32_t& ch) {
  ch = byte;
  return true;
}

bool XpWindows1252ToUcs4(std::uint8_t byte, char32_t& ch) {
  ch = byte;
  // Bytes outside 80-9F, and the entries marked 0, keep their own value.
  if (byte >= 0x80 && byte <= 0x9F && kWindows1252High[byte - 0x80] != 0) {
    ch = kWindows1252High[byte - 0x80];
  }
  return true;
}

bool XpUcs4ToIso88591(char32_t ch, std::uint8_t& byte) {
  if (ch > 0xFF) return false;
  byte = static_cast<std::uint8_t>(ch);
  return true;
}

bool XpUcs4ToWideChar(char32_t ch, char16_t& unit) {
  if (ch >= kFirstSupplementary) {
    unit = 0;
    return false;
  }
  unit = static_cast<char16_t>(ch);
  return true;
}

bool XpUcs4ToUtf16(char32_t ch, char16_t& unit1, char16_t& unit2) {
  if (ch < kFirstSupplementary) {
    unit1 = static_cast<char16_t>(ch);
    unit2 = 0;
    return true;
  }
  if (ch > kMaxUnicode) return false;
  // Example: U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give the high unit 0xD83D,
  // and its low ten bits, 0x200, give 0xDE00.
  unit1 = static_cast<char16_t>(kHighSurrogateFirst + ((ch - kFirstSupplementary) >> 10));
  unit2 = static_cast<char16_t>(kLowSurrogateFirst + (ch & 0x3FF));
  return true;
}

bool XpUtf16ToUcs4(char16_t unit1, char16_t unit2, char32_t& ch, bool& secondUsed) {
  secondUsed = false;
  // A unit outside D800-DFFF is its own character. secondUsed stays false, so the caller advances
  // one unit.
  if (unit1 < kHighSurrogateFirst || unit1 > kLowSurrogateLast) {
    ch = unit1;
    return true;
  }
  // A lone low surrogate fails, and so does a high surrogate that is not followed by a low one.
  if (unit1 > kHighSurrogateLast || unit2 < kLowSurrogateFirst || unit2 > kLowSurrogateLast) {
    return false;
  }
  ch = kFirstSupplementary + ((char32_t{unit1} & 0x3FF) << 10) + (char32_t{unit2} & 0x3FF);
  secondUsed = true;
  return true;
}

bool XpAppendUcs4(std::u16string& text, char32_t ch) {
  char16_t unit1 = 0;
  char16_t unit2 = 0;
  if (!XpUcs4ToUtf16(ch, unit1, unit2)) return false;
  text.push_back(unit1);
  // XpUcs4ToUtf16 leaves the second unit 0 only below U+10000, when one unit suffices.
  if (unit2 != 0) text.push_back(unit2);
  return true;
}

bool XpUcs4ToUtf8(char32_t ch, TXpUtf8Buffer& buffer) {
  int count = 6;
  // Picks the shortest length whose next threshold exceeds ch. For example, U+00E9 is below 0x800,
  // so count is 2. Values from 0x4000000 up keep count 6.
  for (int length = 1; length < 6; ++length) {
    if (ch < kUtf8MinimumForLength[length + 1]) {
      count = length;
      break;
    }
  }
  buffer[0] = static_cast<std::uint8_t>(count);
  if (count == 1) {
    buffer[1] = static_cast<std::uint8_t>(ch);
    return true;
  }
  // Fills the continuation bytes from the last one backward, six bits each, leaving the high bits
  // in ch for the lead byte.
  for (auto i = static_cast<std::size_t>(count); i > 1; --i) {
    buffer[i] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
    ch >>= 6;
  }
  // The lead byte carries count one-bits, a zero bit and the remaining high bits.
  const auto leadMark = static_cast<std::uint8_t>(0xFF00 >> count);
  // For count 2, 0xFF00 >> 2 truncates to 0xC0 and 0x7F >> 2 is 0x1F. So U+00E9 gives the
  // continuation byte 0xA9 and the lead byte 0xC3.
  buffer[1] = static_cast<std::uint8_t>(leadMark | (ch & (0x7F >> count)));
  return true;
}

int XpUtf8SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // Bytes 80-BF are continuation bytes, and FE and FF lead nothing, so both cases answer 0.
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  if (lead < 0xFE) return 6;
  return 0;
}

bool XpUtf8ToUcs4(const TXpUtf8Buffer& buffer, int count, char32_t& ch) {
  if (count < 1 || count > 6 || count != buffer[0]) return false;
  if (count == 1) {
    if (buffer[1] >= 0x80) return false;
    ch = buffer[1];
    return true;
  }
  // The lead byte must itself announce count bytes, or the sequence fails.
  if (XpUtf8SequenceLength(buffer[1]) != count) return false;
  char32_t value = buffer[1] & (0x7F >> count);
  for (std::size_t i = 2; i <= static_cast<std::size_t>(count); ++i) {
    if ((buffer[i] & 0xC0) != 0x80) return false;
    value = (value << 6) | (buffer[i] & 0x3F);
  }
  // The minimum check refuses overlong forms: C1 81 decodes to 0x41, which is below 0x80, the
  // minimum for two bytes.
  if (value < kUtf8MinimumForLength[count] || value > kMaxUnicode || IsSurrogateValue(value)) {
    return false;
  }
  ch = value;
  return true;
}

}  // namespace wendrel::xml
