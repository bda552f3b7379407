/*
 * Tests the output character filter, which encodes UTF-16 text into a byte stream in one of
 * several formats, and its round trip through the input filter. A filter is made over a stream,
 * given its signature setting and format, and fed through PutString or WriteChar. It must then be
 * flushed or destroyed to push its buffered bytes into the stream, and results are compared as
 * spaced hex so byte differences show. The tests cover byte order marks, encoding at every
 * position of an ASCII run, lone surrogates, errors for characters a format cannot hold, format
 * changes after data, tiny buffers, and a file read back through a filter that owns its stream.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/temp_folder.h"
#include "xml/char_conversions_detail.h"
#include "xml/char_filters.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/string_utils.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

// Writes each byte as two upper-case hex digits with blanks between; "<" in UTF-8 gives "3C".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string Contents(TMemoryStream& stream) {
  // Copies exactly Size bytes from the stream's memory, so embedded zero bytes stay.
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

// Runs the usual sequence: create, set the signature flag, SetFormat, PutString, free.
std::string Written(TXpStreamFormat format, std::u16string_view text, bool signature = true) {
  TMemoryStream stream;
  {
    // The inner scope ends the filter before Contents runs, so its destructor has written out what
    // it still held.
    TXpOutCharFilter filter(stream);
    filter.SetWriteUTF8Signature(signature);
    filter.SetFormat(format);
    filter.PutString(text);
  }
  return Hex(Contents(stream));
}

TEST(OutCharFilter, WritesMarkAndCharactersInEachFormat) {
  // A UTF-8 mark appears only when the signature flag is on, UTF-16 output starts with FF FE or FE
  // FF, and the single-byte formats get no mark even with the flag on; U+1F600 becomes the
  // surrogates D83D DE00, with each unit's bytes swapped for little-endian.
  struct Case {
    TXpStreamFormat format;
    bool signature;
    std::u16string_view text;
    const char* expected;
  } cases[] = {
      {sfUTF8, true, u"<", "EF BB BF 3C"},
      {sfUTF8, false, u"<\u00e9", "3C C3 A9"},
      {sfUTF8, false, u"\U0001F600", "F0 9F 98 80"},
      {sfUTF16LE, true, u"<\U0001F600", "FF FE 3C 00 3D D8 00 DE"},
      {sfUTF16BE, true, u"<\U0001F600", "FE FF 00 3C D8 3D DE 00"},
      {sfISO88591, true, u"<\u00e9", "3C E9"},
      {sfWindows1252, true, u"\u00ff", "FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written(c.format, c.text, c.signature), c.expected) << "format " << int{c.format};
  }
}

// ASCII is copied in blocks: a character of another length is encoded wherever it stands in a block.
TEST(OutCharFilter, CharactersBeyondAsciiAreEncodedAtEveryPosition) {
  struct Case {
    TXpStreamFormat format;
    std::u16string_view special;
    std::string bytes;
  } const cases[] = {
      {sfUTF8, u"\u00E9", "\xC3\xA9"},
      {sfUTF8, u"\u20AC", "\xE2\x82\xAC"},
      {sfUTF8, u"\U0001F600", "\xF0\x9F\x98\x80"},
      {sfISO88591, u"\u00E9", "\xE9"},
  };
  for (const Case& c : cases) {
    // 21 positions, from the special character first to last, so it lands at every offset within
    // the surrounding ASCII run.
    for (std::size_t at = 0; at <= 20; ++at) {
      const std::u16string text = std::u16string(at, u'x') + std::u16string(c.special) + std::u16string(20 - at, u'y');
      EXPECT_EQ(Written(c.format, text, false), Hex(std::string(at, 'x') + c.bytes + std::string(20 - at, 'y')))
          << int{c.format} << " " << Hex(c.bytes) << " at " << at;
    }
  }
}

TEST(OutCharFilter, LoneSurrogateBecomesReplacementAndTheRestIsKept) {
  // D800 is followed by a letter, DC00 has no high surrogate before it, and D83D ends the string
  // with nothing after.
  const std::u16string text{u'a', 0xD800, u'b', 0xDC00, u'c', 0xD83D};
  // Each lone half becomes U+FFFD, EF BF BD in UTF-8 and FF FD in UTF-16BE, and the letters
  // between are kept.
  EXPECT_EQ(Written(sfUTF8, text, false), "61 EF BF BD 62 EF BF BD 63 EF BF BD");
  EXPECT_EQ(Written(sfUTF16BE, text), "FE FF 00 61 FF FD 00 62 FF FD 00 63 FF FD");
}

TEST(OutCharFilter, UnmappableCharactersRaiseStreamErrorAndKeepEarlierBytes) {
  // Each case pairs a format with a code point it cannot hold and the expected message id: above
  // FF for ISO-8859-1, above 10FFFF, or a surrogate value passed as a whole character.
  struct Case {
    TXpStreamFormat format;
    char32_t ch;
    int messageId;
  } cases[] = {
      {sfISO88591, 0x100, 65210}, {sfUTF16LE, 0x110000, 65211}, {sfUTF16BE, 0xD800, 65211},
      {sfUTF8, 0x110000, 65212},  {sfUTF8, 0xDFFF, 65212},
  };
  for (const auto& c : cases) {
    TMemoryStream stream;
    TXpOutCharFilter filter(stream);
    filter.SetWriteUTF8Signature(false);
    filter.SetFormat(c.format);
    // Written before the failing character so the test can see that earlier output survives the
    // throw.
    filter.WriteChar(U'a');
    try {
      filter.WriteChar(c.ch);
      ADD_FAILURE() << std::hex << "no error for " << static_cast<std::uint32_t>(c.ch);
    } catch (const EXpStreamError& e) {
      EXPECT_EQ(e.Message(), XpMessage(c.messageId)) << std::hex << static_cast<std::uint32_t>(c.ch);
    }
    // The filter is still alive, so Flush is what pushes the buffered 'a' into the stream.
    filter.Flush();
    EXPECT_NE(Contents(stream).find('a'), std::string::npos) << int{c.format};
  }
  TMemoryStream stream;
  TXpOutCharFilter latin(stream);
  latin.SetFormat(sfISO88591);
  // PutString stops at the euro sign, which ISO-8859-1 lacks, after "ok" has been encoded.
  EXPECT_THROW(latin.PutString(u"ok\u20ac"), EXpStreamError);
  latin.Flush();
  EXPECT_EQ(Contents(stream), "ok");
}

TEST(OutCharFilter, SetFormatReplacesAMarkButNeverWritesOneAfterData) {
  TMemoryStream stream;
  {
    TXpOutCharFilter filter(stream);
    // The signature flag keeps its default; the UTF-8 mark set first is replaced by the UTF-16LE
    // one because no data has been written yet.
    filter.SetFormat(sfUTF8);
    filter.SetFormat(sfUTF16LE);
    filter.WriteChar(U'a');
    // After data, a format change switches the encoding of later characters but writes no mark:
    // 'b' comes out as 00 62 and é as C3 A9.
    filter.SetFormat(sfUTF16BE);
    filter.WriteChar(U'b');
    filter.SetFormat(sfUTF8);
    filter.WriteChar(U'\u00e9');
  }
  EXPECT_EQ(Hex(Contents(stream)), "FF FE 61 00 00 62 C3 A9");
}

TEST(OutCharFilter, StreamThatAlreadyHoldsDataGetsTheFormatButNoMark) {
  TMemoryStream stream;
  // The stream already holds four bytes before the filter is made.
  stream.Write("head", 4);
  {
    TXpOutCharFilter filter(stream);
    filter.SetFormat(sfUTF16LE);
    filter.PutString(u"x");
  }
  // 'x' is written little-endian as 78 00 straight after "head", with no FF FE.
  EXPECT_EQ(Hex(Contents(stream)), Hex(std::string("headx\0", 6)));
}

TEST(OutCharFilter, TinyBufferFlushesInOrderAndSizeCountsBufferedBytes) {
  std::u16string text;
  for (int i = 0; i < 500; ++i) text += u"caf\u00e9 \U0001F600 ";
  TMemoryStream stream;
  {
    // A buffer of size 1 makes the filter write out very often, which must not reorder or lose
    // bytes.
    TXpOutCharFilter filter(stream, 1);
    filter.SetFormat(sfUTF8);
    filter.PutString(text);
    // Each repeat is 11 bytes in UTF-8 (c, a, f, two for é, blank, four for U+1F600, blank), so
    // 500 repeats plus the 3-byte mark give 5503, counting bytes not yet in the stream.
    EXPECT_EQ(filter.StreamSize(), 3 + 500 * 11);
  }
  EXPECT_EQ(Contents(stream), "\xEF\xBB\xBF" + XpToUtf8(text));
}

TEST(CharFilters, WhatTheOutputWritesTheInputReadsBack) {
  // U+10FFFD is the top of the range a surrogate pair covers, alongside the euro sign and U+1F600.
  std::u16string text = u"<r a=\"1\">\u00e9\u20ac\U0001F600\U0010FFFD\n</r>";
  for (const TXpStreamFormat format : {sfUTF8, sfUTF16LE, sfUTF16BE}) {
    TMemoryStream stream;
    {
      TXpOutCharFilter out(stream);
      out.SetFormat(format);
      out.PutString(text);
    }
    stream.SetPosition(0);
    // The input filter finds the format from the mark the output filter wrote.
    TXpInCharFilter in(stream);
    EXPECT_EQ(in.Format(), format);
    std::u16string back;
    // ReadChar yields whole code points until kXpEndOfInput, and XpAppendUcs4 turns them back into
    // UTF-16.
    for (char32_t ch = in.ReadChar(); ch != kXpEndOfInput; ch = in.ReadChar()) XpAppendUcs4(back, ch);
    EXPECT_EQ(back, text) << "format " << int{format};
  }
}

TEST(CharFilters, SavedFileReadsBackThroughAFilterThatOwnsItsStream) {
  const testsupport::TempFolder folder;
  const auto path = folder / "filter.xml";
  std::u16string text;
  for (int i = 0; i < 300; ++i) text += u"<item>\u00e9t\u00e9 \U0001F4F0</item>\r\n";
  {
    TXpFileStream file(XpFromUtf8(path.string()), fmCreate);
    // Declared after the file stream, the filter is destroyed first and so flushes into the file
    // before it closes.
    TXpOutCharFilter out(file, 64);
    out.SetFormat(sfUTF16BE);
    out.PutString(text);
  }
  // The input filter takes ownership of its own file stream, with a 300-byte buffer.
  TXpInCharFilter in(std::make_unique<TXpFileStream>(XpFromUtf8(path.string()), fmOpenRead), 300);
  std::u16string back;
  for (char32_t ch = in.ReadCharCounted(); ch != kXpEndOfInput; ch = in.ReadCharCounted()) {
    XpAppendUcs4(back, ch);
  }
  EXPECT_EQ(in.Format(), sfUTF16BE);
  // Lines count from 1, and each of the 300 CRLF endings adds one, giving 301.
  EXPECT_EQ(in.Line(), 301);
  // CRLF pairs are read back as single newlines.
  EXPECT_EQ(back, XpReplaceAll(text, u"\r\n", u"\n"));
}

}  // namespace
}  // namespace wendrel::xml
