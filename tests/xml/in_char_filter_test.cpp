/*
 * Tests the input character filter that turns a byte stream into Unicode characters for the
 * parser. The helpers wrap bytes in a memory stream that the filter owns, read until the end
 * marker, and print characters readably. The tests cover format detection from a byte order mark,
 * UTF-8 and UTF-16 decoding with truncated and malformed input, and folding of line ends with line
 * and column counts. They also cover peeking, push-back, TryRead with rollback, refills with small
 * buffers, ASCII runs checked against single reads, explicit single-byte formats, and reading a
 * caller's stream.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "xml/char_conversions_detail.h"
#include "xml/char_filters.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/string_utils.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

// A readable form of decoded characters for failure messages.
std::string Show(std::u32string_view chars) {
  std::u16string text;
  for (const char32_t ch : chars) {
    // The end marker and control characters are spelled out so they stay visible in a failure
    // message; a control character shows as \x followed by its decimal value.
    if (ch == kXpEndOfInput) {
      text += u"<END>";
    } else if (ch < 0x20) {
      text += u"\\x" + XpFromUtf8(std::to_string(static_cast<int>(ch)));
    } else {
      XpAppendUcs4(text, ch);
    }
  }
  return XpToUtf8(text);
}

std::unique_ptr<TXpInCharFilter> FilterOver(const std::string& bytes,
                                            std::int32_t bufferSize = TXpBaseCharFilter::kDefaultBufferSize) {
  // The stream is rewound after writing so the filter starts at its first byte; the filter takes
  // ownership of it.
  auto stream = std::make_unique<TMemoryStream>();
  stream->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return std::make_unique<TXpInCharFilter>(std::move(stream), bufferSize);
}

std::u32string ReadAll(TXpInCharFilter& filter) {
  std::u32string chars;
  // Uses the counted read so Line and LinePos are up to date afterwards.
  for (char32_t ch = filter.ReadCharCounted(); ch != kXpEndOfInput; ch = filter.ReadCharCounted()) {
    chars.push_back(ch);
  }
  return chars;
}

TEST(InCharFilter, DecodesEachFormatAndByteOrderMark) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string expected;
    TXpStreamFormat format;
  } cases[] = {
      {"UTF-16LE mark", std::string("\xFF\xFE<\0", 4), U"<", sfUTF16LE},
      {"UTF-16BE mark", std::string("\xFE\xFF\0<", 4), U"<", sfUTF16BE},
      {"UTF-8 mark", "\xEF\xBB\xBF<", U"<", sfUTF8},
      {"no mark", "<a>", U"<a>", sfUTF8},
      {"UTF-8 two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00e9\u20ac\U0001F600", sfUTF8},
      {"UTF-16LE pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), U"\U0001F600", sfUTF16LE},
      {"UTF-16BE pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), U"\U0001F600", sfUTF16BE},
      {"UTF-8 ends inside a sequence", "a\xC3", U"a", sfUTF8},
      {"UTF-16 ends inside a unit",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       U"a", sfUTF16LE},
      {"UTF-16 ends after a high surrogate",
       std::string("\xFF\xFE"
                   "a\0\x3D\xD8",
                   6),
       U"a", sfUTF16LE},
      {"only a mark", "\xEF\xBB\xBF", U"", sfUTF8},
      {"one byte of a mark", "\xEF", U"", sfUTF8},
  };
  // Each case checks the detected format, the decoded characters, and that the filter reports its
  // end. The mark never appears in the output, and bytes cut off inside a sequence, a unit or a
  // surrogate pair at the end are dropped without an error.
  for (const auto& c : cases) {
    auto filter = FilterOver(c.bytes);
    EXPECT_EQ(filter->Format(), c.format) << c.what;
    EXPECT_EQ(Show(ReadAll(*filter)), Show(c.expected)) << c.what;
    EXPECT_TRUE(filter->EndOfInput()) << c.what;
  }
}

TEST(InCharFilter, LineEndsBecomeOneLfAndAdvanceTheLine) {
  struct Case {
    std::string bytes;
    std::u32string expected;
    std::int32_t line, column;
  } cases[] = {
      {"a\r\nb", U"a\nb", 2, 2},
      {"a\r\rb", U"a\n\nb", 3, 2},
      {"a\r", U"a\n", 2, 1},
      {"a\n\r\nbc", U"a\n\nbc", 3, 3},
      {"\r\xC3\xA9x", U"\n\u00e9x", 2, 3},
      {"\r\xF0\x9F\x98\x80x", U"\n\U0001F600x", 2, 3},
      {std::string("\xFF\xFE\r\0\x3D\xD8\x00\xDE", 8), U"\n\U0001F600", 2, 2},
  };
  for (const auto& c : cases) {
    auto filter = FilterOver(c.bytes);
    EXPECT_EQ(Show(ReadAll(*filter)), Show(c.expected));
    EXPECT_EQ(filter->Line(), c.line) << Show(c.expected);
    EXPECT_EQ(filter->LinePos(), c.column) << Show(c.expected);
  }
}

TEST(InCharFilter, MalformedBytesRaiseFilterErrorWithPosition) {
  struct Case {
    const char* what;
    std::string bytes;
    int messageId;
    std::int32_t streamPos, line, column;
  } cases[] = {
      {"lead byte 80", "\x80", 65209, 0, 1, 1},
      {"C3 then 41", "ab\ncd\xC3\x41", 65209, 5, 2, 3},
      {"overlong", "\xC0\xAF", 65209, 0, 1, 1},
      {"encoded surrogate", "x\xED\xA0\x80", 65209, 1, 1, 2},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 65209, 0, 1, 1},
      {"five-byte form", "\xF8\x88\x80\x80\x80", 65209, 0, 1, 1},
      {"lone low surrogate LE", std::string("\xFF\xFE\x00\xDC\x41\x00", 6), 65208, 2, 1, 1},
      {"high surrogate then A, BE", std::string("\xFE\xFF\xD8\x00\x00\x41", 6), 65207, 2, 1, 1},
      {"byte FF", "\xFF", 65209, 0, 1, 1},
  };
  for (const auto& c : cases) {
    auto filter = FilterOver(c.bytes);
    try {
      ReadAll(*filter);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EXpFilterError& e) {
      EXPECT_EQ(e.Message(), XpMessage(c.messageId)) << c.what;
      EXPECT_EQ(e.StreamPos(), c.streamPos) << c.what;
      EXPECT_EQ(e.Line(), c.line) << c.what;
      EXPECT_EQ(e.LinePos(), c.column) << c.what;
    }
  }
}

TEST(InCharFilter, CrBeforeBadBytesStillReadsAsLfFirst) {
  auto filter = FilterOver("\r\x80");
  // The CR is delivered as a LF before the bad byte is decoded, and the error comes only on the
  // next read.
  EXPECT_EQ(filter->ReadCharCounted(), U'\n');
  EXPECT_THROW(filter->ReadCharCounted(), EXpFilterError);
}

TEST(InCharFilter, PeekReturnsTheWholeNextCharacterWithoutConsumingOrCounting) {
  auto filter = FilterOver(
      "\xF0\x9F\x98\x80"
      "a\r\nb");
  // Peeking twice gives the same whole character without moving the column; SkipChar then consumes
  // it and counts it.
  EXPECT_EQ(filter->PeekChar(), U'\U0001F600');
  EXPECT_EQ(filter->PeekChar(), U'\U0001F600');
  EXPECT_EQ(filter->LinePos(), 1);
  filter->SkipChar();
  EXPECT_EQ(filter->LinePos(), 2);
  EXPECT_EQ(filter->PeekChar(), U'a');
  EXPECT_EQ(filter->ReadCharCounted(), U'a');
  EXPECT_EQ(filter->PeekChar(), U'\n');
  EXPECT_EQ(filter->Line(), 1);
  filter->SkipChar();
  EXPECT_EQ(filter->Line(), 2);
  EXPECT_EQ(filter->LinePos(), 1);
  EXPECT_EQ(filter->PeekChar(), U'b');
  filter->SkipChar();
  // The end is noticed only once a peek finds no more input.
  EXPECT_FALSE(filter->EndOfInput());
  EXPECT_EQ(filter->PeekChar(), kXpEndOfInput);
  EXPECT_TRUE(filter->EndOfInput());
}

TEST(InCharFilter, PeekAfterCrKeepsAMultiByteFollowerWhole) {
  for (const std::string& bytes : {std::string("\r\xC3\xA9z"), std::string("\r\xF0\x9F\x98\x80z"),
                                   std::string("\xFF\xFE\r\0\x3D\xD8\x00\xDEz\0", 10)}) {
    auto filter = FilterOver(bytes);
    std::u32string chars;
    // Three characters come out each time: checking whether a CR is followed by LF must not split
    // the multi-byte character after it.
    for (char32_t ch = filter->PeekChar(); ch != kXpEndOfInput; ch = filter->PeekChar()) {
      chars.push_back(ch);
      filter->SkipChar();
    }
    EXPECT_EQ(chars.size(), 3u) << Show(chars);
    EXPECT_EQ(chars[0], U'\n') << Show(chars);
    EXPECT_EQ(chars[2], U'z') << Show(chars);
  }
}

TEST(InCharFilter, PushBackGivesTheCharacterOnceAndRefusesASecond) {
  auto filter = FilterOver("bc");
  EXPECT_EQ(filter->ReadChar(), U'b');
  // There is one push-back slot; a second push before it is read throws.
  filter->PushBackChar(U'b');
  EXPECT_THROW(filter->PushBackChar(U'x'), std::logic_error);
  EXPECT_EQ(filter->ReadChar(), U'b');
  EXPECT_EQ(filter->ReadChar(), U'c');
  EXPECT_EQ(filter->ReadChar(), kXpEndOfInput);
}

TEST(InCharFilter, TryReadConsumesAMatchAndRollsBackAMismatchExactly) {
  auto filter = FilterOver("x\r\n\xC3\xA9<!DOCTYPE a><!ELEMENT");
  EXPECT_EQ(filter->ReadCharCounted(), U'x');
  // A mismatch leaves the line, the column and the next character exactly as before, even though
  // matching read through the CR LF and a multi-byte character.
  EXPECT_FALSE(filter->TryRead(U"\n\u00e9<!DOCTYPX"));
  EXPECT_EQ(filter->Line(), 1);
  EXPECT_EQ(filter->LinePos(), 2);
  EXPECT_EQ(filter->PeekChar(), U'\n');
  EXPECT_FALSE(filter->TryRead(U"\n\u00e9<!DOCTYPX"));
  EXPECT_EQ(filter->PeekChar(), U'\n');
  EXPECT_TRUE(filter->TryRead(U"\n\u00e9<!DOCTYPE"));
  EXPECT_EQ(filter->Line(), 2);
  EXPECT_EQ(filter->LinePos(), 11);
  EXPECT_EQ(filter->ReadCharCounted(), U' ');
  EXPECT_TRUE(filter->TryRead(U"a><!ELEMENT"));
  EXPECT_TRUE(filter->EndOfInput());
  // At the end nothing matches.
  EXPECT_FALSE(filter->TryRead(U"x"));
}

TEST(InCharFilter, TryReadPastTheEndFailsAndRollsBack) {
  auto filter = FilterOver("<!DOC");
  // Running out of input during a match counts as a mismatch, and the partial prefix is still
  // there to read.
  EXPECT_FALSE(filter->TryRead(U"<!DOCTYPE"));
  EXPECT_FALSE(filter->EndOfInput());
  EXPECT_EQ(Show(ReadAll(*filter)), "<!DOC");
}

TEST(InCharFilter, TinyBuffersLoseNoByteAtARefill) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += "line " + std::to_string(i) + " caf\xC3\xA9 \xF0\x9F\x98\x80\r\n";
  // The expected text folds each CR LF into one LF, as the filter does.
  const std::u16string expected = XpReplaceAll(XpFromUtf8(text), u"\r\n", u"\n");
  for (const std::int32_t bufferSize : {0, 1, 2, 3, 16, 65, 200, 4096}) {
    auto filter = FilterOver(text, bufferSize);
    std::u16string decoded;
    int keywords = 0;
    while (!filter->EndOfInput()) {
      if (filter->TryRead(U"line ")) {
        decoded += u"line ";
        ++keywords;
        continue;
      }
      const char32_t ch = filter->ReadCharCounted();
      if (ch != kXpEndOfInput) XpAppendUcs4(decoded, ch);
    }
    EXPECT_EQ(keywords, 600) << "buffer " << bufferSize;
    EXPECT_EQ(decoded, expected) << "buffer " << bufferSize;
    EXPECT_EQ(filter->Line(), 601) << "buffer " << bufferSize;
  }
}

// Reads text in runs, with ReadChar wherever a run stops, and alone with ReadChar; answers a failure
// message when the two differ in what they read or in the error they raise.
std::string RunsAgainstSingleCharacters(const std::string& text, std::int32_t bufferSize, bool settled) {
  constexpr std::size_t kRunLength = 13;
  auto single = FilterOver(text, bufferSize);
  auto runs = FilterOver(text, bufferSize);
  // The single reader is never settled, so each comparison shows whether settling changes what the
  // run reader reads.
  if (settled) runs->SettleFormat();
  std::u32string expected;
  std::u32string actual;
  std::string expectedError;
  std::string actualError;
  try {
    // The reference reading uses ReadChar until the end, stopping at the first error and recording
    // its message and byte offset.
    for (char32_t ch = single->ReadChar(); ch != kXpEndOfInput; ch = single->ReadChar()) expected.push_back(ch);
  } catch (const EXpFilterError& error) {
    expectedError = std::string(error.what()) + " at " + std::to_string(error.StreamPos());
  }
  try {
    char32_t run[kRunLength];
    for (;;) {
      // When a run stores nothing, one character is taken with ReadChar so the loop always
      // advances, and the end marker stops it.
      const std::size_t read = runs->ReadAsciiRun(run, kRunLength);
      actual.append(run, read);
      if (read > 0) continue;
      const char32_t ch = runs->ReadChar();
      if (ch == kXpEndOfInput) break;
      actual.push_back(ch);
    }
  } catch (const EXpFilterError& error) {
    actualError = std::string(error.what()) + " at " + std::to_string(error.StreamPos());
  }
  // An empty answer means both readings agreed.
  if (Show(actual) != Show(expected)) return "runs read " + Show(actual) + " instead of " + Show(expected);
  if (actualError != expectedError) return "runs raised '" + actualError + "' instead of '" + expectedError + "'";
  return "";
}

// Every kind of byte a run must stop at, at every offset of an eight-byte step, with small buffers too,
// before the format is settled (ASCII runs only) and after (UTF-8 sequences join the runs).
TEST(InCharFilter, RunsReadTheSameAsSingleCharacters) {
  const std::string stops[] = {"\r\n", "\r", std::string("\x01", 1), std::string("\0", 1), "\xC3\xA9", "\x80",
                               "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC0\xAF", "\xE6\x97",
                               // The edges of the two- and three-byte forms: the smallest and largest
                               // characters, overlong forms, and a byte that does not continue the sequence.
                               "\xC2\x80", "\xDF\xBF", "\xC1\xBF", "\xC2\x41", "\xE0\xA0\x80", "\xEF\xBF\xBF",
                               "\xE0\x9F\xBF", "\xED\x9F\xBF", "\xEE\x80\x80", "\xE6\x41\xA5", "\xE6\x97\x41"};
  for (const std::string& stop : stops) {
    for (std::size_t offset = 0; offset < 17; ++offset) {
      // The stop appears twice, once after the offset bytes and again after 26 more bytes, so each
      // stop is tried at a different alignment.
      const std::string text = std::string(offset, 'a') + stop + "bcdefghijklmnopqrstuvwxyz\n" + stop + "z";
      for (const std::int32_t bufferSize : {0, 300, 4096}) {
        for (const bool settled : {false, true}) {
          std::string where = "stop bytes";
          for (const char byte : stop) where += " " + std::to_string(static_cast<unsigned char>(byte));
          where += " after " + std::to_string(offset) + " bytes, buffer " + std::to_string(bufferSize) +
                   (settled ? ", settled" : "");
          EXPECT_EQ(RunsAgainstSingleCharacters(text, bufferSize, settled), "") << where;
        }
      }
    }
  }
  // A truncated sequence at the very end, and UTF-16 in both byte orders with a pair, a lone surrogate and
  // a CR LF.
  EXPECT_EQ(RunsAgainstSingleCharacters("abc\xE6\x97", 0, true), "");
  // The same characters appear in each byte order, with a lone low surrogate near the end, so the
  // run reader must raise the same error too.
  const std::string utf16le(
      "\xFF\xFE"
      "a\0"
      "\xE9\0"
      "\xA5\x65"
      "\x3D\xD8\x00\xDE"
      "\r\0\n\0"
      "z\0"
      "\x00\xDC"
      "q\0",
      22);
  const std::string utf16be(
      "\xFE\xFF"
      "\0a"
      "\0\xE9"
      "\x65\xA5"
      "\xD8\x3D\xDE\x00"
      "\0\r\0\n"
      "\0z"
      "\xDC\x00"
      "\0q",
      22);
  for (const std::string& text : {utf16le, utf16be})
    for (const std::int32_t bufferSize : {0, 4096}) EXPECT_EQ(RunsAgainstSingleCharacters(text, bufferSize, false), "");
}

TEST(InCharFilter, TinyBufferStillDetectsTheByteOrderMark) {
  // A two-byte buffer still holds the whole UTF-16 mark.
  auto filter = FilterOver(std::string("\xFF\xFE<\0", 4), 2);
  EXPECT_EQ(filter->Format(), sfUTF16LE);
  EXPECT_EQ(Show(ReadAll(*filter)), "<");
}

TEST(InCharFilter, SetFormatSwitchesSingleByteDecodingButNotUtf16) {
  auto latin = FilterOver("a\xE9\x93");
  EXPECT_EQ(latin->ReadChar(), U'a');
  // Switching the format mid-stream affects only the bytes not yet read.
  latin->SetFormat(sfISO88591);
  EXPECT_EQ(latin->ReadChar(), U'\u00e9');
  EXPECT_EQ(latin->ReadChar(), U'\u0093');

  auto windows = FilterOver("\x93quoted\x94 \x80 \x81");
  windows->SetFormat(sfWindows1252);
  // Windows-1252 maps its special bytes to their Unicode characters, while 0x81 passes through as
  // U+0081.
  EXPECT_EQ(Show(ReadAll(*windows)), Show(U"\u201cquoted\u201d \u20ac \u0081"));

  auto marked =
      FilterOver(std::string("\xFF\xFE"
                             "a\0",
                             4));
  // SetFormat does not override a format found from a byte order mark.
  marked->SetFormat(sfISO88591);
  EXPECT_EQ(marked->Format(), sfUTF16LE);
  EXPECT_EQ(Show(ReadAll(*marked)), "a");

  auto unmarked = FilterOver("<?xml?>ab");
  // Nor can an unmarked stream be switched to UTF-16; it stays UTF-8.
  unmarked->SetFormat(sfUTF16BE);
  EXPECT_EQ(unmarked->Format(), sfUTF8);
  EXPECT_EQ(Show(ReadAll(*unmarked)), "<?xml?>ab");
}

TEST(InCharFilter, ControlCharactersNeverPassForTheEndOrAnEmptySlot) {
  auto filter =
      FilterOver(std::string("a\x01"
                             "b\x03"
                             "c",
                             5));
  // 0x01 reads as U+FFFE while 0x03 passes unchanged, and neither is taken for the end marker.
  EXPECT_EQ(Show(ReadAll(*filter)), Show(U"a\uFFFEb\x03"
                                         "c"));
  auto peeking = FilterOver("\x03\x03");
  EXPECT_EQ(peeking->PeekChar(), U'\x03');
  peeking->SkipChar();
  EXPECT_EQ(peeking->PeekChar(), U'\x03');
  peeking->SkipChar();
  EXPECT_EQ(peeking->PeekChar(), kXpEndOfInput);
}

TEST(InCharFilter, EmptyStreamIsAtTheEndAtOnce) {
  auto filter = FilterOver("");
  EXPECT_TRUE(filter->EndOfInput());
  EXPECT_EQ(filter->ReadChar(), kXpEndOfInput);
  EXPECT_EQ(filter->PeekChar(), kXpEndOfInput);
}

TEST(InCharFilter, ReadsACallersStreamFromItsPositionAndKeepsTheUrl) {
  TMemoryStream stream;
  stream.Write("skip<a/>", 8);
  stream.SetPosition(4);
  // The filter reads the caller's stream from its current position, 4, but StreamSize reports all
  // 8 bytes.
  TXpInCharFilter filter(stream, 0);
  EXPECT_EQ(filter.StreamSize(), 8);
  // No URL is known until one is set.
  EXPECT_EQ(filter.GetUrl(), u"");
  filter.SetUrl(u"file:///tmp/a.xml");
  EXPECT_EQ(filter.GetUrl(), u"file:///tmp/a.xml");
  EXPECT_EQ(Show(ReadAll(filter)), "<a/>");
}

}  // namespace
}  // namespace wendrel::xml
