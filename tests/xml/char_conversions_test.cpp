/*
 * Tests the low-level character conversions: code points to and from UTF-16 pairs and single wide
 * units, UTF-8 sequences in a length-prefixed buffer, ISO-8859-1 and Windows-1252 bytes, and the
 * mapping between encodings and stream formats. Each conversion reports success as a bool.
 */
#include "xml/char_conversions_detail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "xml/stream_format.h"

namespace wendrel::xml {
namespace {

TEST(CharConversions, Utf16PairsAndTheirLimits) {
  char16_t u1 = 1, u2 = 1;
  EXPECT_TRUE(XpUcs4ToUtf16(0x41, u1, u2));
  EXPECT_EQ(u1, 0x41);
  EXPECT_EQ(u2, 0);
  // Worked pair: 0x1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, added to 0xD800 give
  // 0xD83D, and its low ten bits, 0x200, added to 0xDC00 give 0xDE00.
  EXPECT_TRUE(XpUcs4ToUtf16(0x1F600, u1, u2));
  EXPECT_EQ(u1, 0xD83D);
  EXPECT_EQ(u2, 0xDE00);
  EXPECT_TRUE(XpUcs4ToUtf16(0x10FFFF, u1, u2));
  EXPECT_EQ(u1, 0xDBFF);
  EXPECT_EQ(u2, 0xDFFF);
  EXPECT_FALSE(XpUcs4ToUtf16(0x110000, u1, u2));

  struct Case {
    char16_t unit1, unit2;
    bool ok;
    char32_t ch;
    // secondUsed tells whether the second unit was consumed; a non-surrogate first unit uses one
    // unit whatever follows, so 0x41 ignores the trailing 0xDC00.
    bool secondUsed;
  } cases[] = {
      {0x41, 0xDC00, true, 0x41, false},     {0xD83D, 0xDE00, true, 0x1F600, true},
      {0xD800, 0xDC00, true, 0x10000, true}, {0xDBFF, 0xDFFF, true, 0x10FFFF, true},
      {0xDC00, 0xDC00, false, 0, false},     {0xD800, 0x41, false, 0, false},
      {0xD800, 0xD800, false, 0, false},     {0xFFFF, 0, true, 0xFFFF, false},
  };
  for (const auto& c : cases) {
    char32_t ch = 0;
    bool secondUsed = false;
    const bool ok = XpUtf16ToUcs4(c.unit1, c.unit2, ch, secondUsed);
    EXPECT_EQ(ok, c.ok) << std::hex << int{c.unit1} << " " << int{c.unit2};
    // The character and secondUsed are compared only for pairs that decode; a low surrogate first,
    // a high one followed by a non-surrogate, and two high ones are all refused.
    if (ok) {
      EXPECT_EQ(ch, c.ch) << std::hex << int{c.unit1} << " " << int{c.unit2};
      EXPECT_EQ(secondUsed, c.secondUsed) << std::hex << int{c.unit1} << " " << int{c.unit2};
    }
  }

  // The unit starts at 1 to show that a failed conversion still writes 0, because one wide unit
  // holds only code points up to U+FFFF.
  char16_t unit = 1;
  EXPECT_TRUE(XpUcs4ToWideChar(0xFFFD, unit));
  EXPECT_EQ(unit, 0xFFFD);
  EXPECT_FALSE(XpUcs4ToWideChar(0x10000, unit));
  EXPECT_EQ(unit, 0);
}

TEST(CharConversions, AppendKeepsCharactersAboveFFFFAsSurrogatePairs) {
  std::u16string text = u"a";
  EXPECT_TRUE(XpAppendUcs4(text, 0x1F600));
  EXPECT_TRUE(XpAppendUcs4(text, 0xE9));
  EXPECT_FALSE(XpAppendUcs4(text, 0x110000));
  EXPECT_EQ(text, u"a\U0001F600\u00e9");
}

TEST(CharConversions, Utf8EncodesOneToSixBytes) {
  struct Case {
    char32_t ch;
    std::vector<int> bytes;
  } cases[] = {
      {0x24, {0x24}},
      {0x7F, {0x7F}},
      {0x80, {0xC2, 0x80}},
      {0xE9, {0xC3, 0xA9}},
      {0x7FF, {0xDF, 0xBF}},
      {0x20AC, {0xE2, 0x82, 0xAC}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
      {0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
      {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
  };
  for (const auto& c : cases) {
    // The buffer keeps the byte count in element 0 and the bytes from element 1 on; the table
    // covers each length boundary, and the five- and six-byte forms are still produced for values
    // past U+10FFFF.
    TXpUtf8Buffer buffer{};
    EXPECT_TRUE(XpUcs4ToUtf8(c.ch, buffer));
    const std::vector<int> bytes(buffer.begin() + 1, buffer.begin() + 1 + buffer[0]);
    EXPECT_EQ(bytes, c.bytes) << std::hex << "U+" << static_cast<std::uint32_t>(c.ch);
    char32_t back = 0;
    // Encoding accepts values up to 0x7FFFFFFF, but decoding refuses anything above U+10FFFF, so
    // the round trip is checked only within Unicode.
    const bool decodable = c.ch <= 0x10FFFF;
    EXPECT_EQ(XpUtf8ToUcs4(buffer, buffer[0], back), decodable) << std::hex << std::uint32_t{c.ch};
    if (decodable) {
      EXPECT_EQ(back, c.ch);
    }
  }
}

TEST(CharConversions, Utf8SequenceLengthByLeadByte) {
  struct Case {
    int lead, length;
  } cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
               {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
  for (const auto& c : cases) {
    // Continuation bytes 0x80 to 0xBF, and 0xFE and 0xFF, give 0 because they cannot start a
    // sequence; 0xF8 to 0xFD keep the five- and six-byte lengths.
    EXPECT_EQ(XpUtf8SequenceLength(static_cast<std::uint8_t>(c.lead)), c.length) << std::hex << c.lead;
  }
}

TEST(CharConversions, Utf8DecodingRefusesMalformedOverlongSurrogateAndOutOfRange) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* why;
  } cases[] = {
      {{0xC3, 0x41}, "bad continuation"},
      {{0xC0, 0xAF}, "overlong slash"},
      {{0xE0, 0x80, 0xAF}, "overlong in three bytes"},
      {{0xF0, 0x80, 0x80, 0xAF}, "overlong in four bytes"},
      {{0xED, 0xA0, 0x80}, "encoded high surrogate"},
      {{0xED, 0xBF, 0xBF}, "encoded low surrogate"},
      {{0xF4, 0x90, 0x80, 0x80}, "above U+10FFFF"},
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, "five bytes"},
      {{0x80}, "continuation as lead"},
  };
  for (const auto& c : cases) {
    TXpUtf8Buffer buffer{};
    buffer[0] = static_cast<std::uint8_t>(c.bytes.size());
    std::copy(c.bytes.begin(), c.bytes.end(), buffer.begin() + 1);
    char32_t ch = 0;
    EXPECT_FALSE(XpUtf8ToUcs4(buffer, buffer[0], ch)) << c.why;
  }
  TXpUtf8Buffer two{2, 0xC3, 0xA9};
  char32_t ch = 0;
  // The count passed must equal the buffer's own count and be non-zero, so the same valid two
  // bytes decode only when 2 is passed.
  EXPECT_FALSE(XpUtf8ToUcs4(two, 1, ch)) << "count differs from the buffer's";
  EXPECT_FALSE(XpUtf8ToUcs4(two, 0, ch)) << "count 0";
  EXPECT_TRUE(XpUtf8ToUcs4(two, 2, ch));
  EXPECT_EQ(ch, 0xE9u);
}

TEST(CharConversions, SingleByteCodePages) {
  char32_t ch = 0;
  std::uint8_t byte = 0;
  EXPECT_TRUE(XpIso88591ToUcs4(0xE9, ch));
  EXPECT_EQ(ch, 0xE9u);
  EXPECT_TRUE(XpIso88591ToUcs4(0x80, ch));
  EXPECT_EQ(ch, 0x80u);
  EXPECT_TRUE(XpUcs4ToIso88591(0xFF, byte));
  EXPECT_EQ(byte, 0xFF);
  EXPECT_FALSE(XpUcs4ToIso88591(0x100, byte));

  struct Case {
    int byte;
    // Windows-1252 maps bytes such as 0x80 and 0x93 to other code points. It passes unassigned
    // ones like 0x81 and 0x9D through unchanged, and it reads 0xA0 upward as ISO-8859-1 does.
    char32_t ch;
  } cases[] = {{0x41, 0x41},   {0x80, 0x20AC}, {0x81, 0x81}, {0x8A, 0x160}, {0x93, 0x201C}, {0x94, 0x201D},
               {0x96, 0x2013}, {0x97, 0x2014}, {0x9D, 0x9D}, {0x9F, 0x178}, {0xA0, 0xA0},   {0xE9, 0xE9}};
  for (const auto& c : cases) {
    EXPECT_TRUE(XpWindows1252ToUcs4(static_cast<std::uint8_t>(c.byte), ch));
    EXPECT_EQ(ch, c.ch) << std::hex << c.byte;
  }
}

TEST(StreamFormat, ConvertsToAndFromCharEncoding) {
  EXPECT_EQ(XpCharEncodingToStreamFormat(ceUTF8), sfUTF8);
  EXPECT_EQ(XpCharEncodingToStreamFormat(ceUTF16LE), sfUTF16LE);
  EXPECT_EQ(XpCharEncodingToStreamFormat(ceUTF16BE), sfUTF16BE);
  EXPECT_EQ(XpCharEncodingToStreamFormat(ceISO88591), sfISO88591);
  // An unknown encoding is written as ISO-8859-1, while Windows-1252 maps back to unknown, so the
  // two conversions are not inverses.
  EXPECT_EQ(XpCharEncodingToStreamFormat(ceUnknown), sfISO88591);
  EXPECT_EQ(XpStreamFormatToCharEncoding(sfUTF8), ceUTF8);
  EXPECT_EQ(XpStreamFormatToCharEncoding(sfUTF16BE), ceUTF16BE);
  EXPECT_EQ(XpStreamFormatToCharEncoding(sfISO88591), ceISO88591);
  EXPECT_EQ(XpStreamFormatToCharEncoding(sfWindows1252), ceUnknown);
}

}  // namespace
}  // namespace wendrel::xml
