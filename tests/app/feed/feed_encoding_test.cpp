/*
 * Tests for reading feed bytes. DetectFeedEncoding chooses an encoding from, in order, a
 * byte-order mark or the byte pattern of wide text, the XML declaration, and the response's
 * charset. ContentTypeCharset takes that charset from a Content-Type header. DecodeFeedBody turns
 * the body into UTF-8 holding only characters XML allows, rewrites the declaration to name UTF-8,
 * and refuses text beyond a byte limit. DecodedTextBytes predicts the decoded size from the
 * encoding and the body size, capped at that limit.
 */
#include "app/feed/feed_encoding.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

namespace wendrel::app {
namespace {

using namespace std::string_literals;

// n replacement characters.
std::string Replaced(int n) {
  // Each U+FFFD replacement character is three UTF-8 bytes, so Replaced(3) is nine bytes.
  std::string text;
  for (int i = 0; i < n; ++i) text += "\xEF\xBF\xBD";
  return text;
}

TEST(FeedEncodingTest, TheMarkThenTheDeclarationThenTheAnswersCharsetDecide) {
  struct Case {
    std::string body;
    const char* charset;
    const char* name;
    const char* converter;
    bool readable;
  };
  // An empty converter means the bytes are read as UTF-8 without conversion. Latin-1 and ASCII
  // labels map to WINDOWS-1252 and Shift_JIS to WINDOWS-31J. A byte-order mark overrides both a
  // declaration and the charset. A declared or given wide encoding whose bytes hold no wide text
  // is read as UTF-8. Unknown or malformed labels such as x-bogus or utf-8 evil are marked
  // unreadable. A declaration value broken by ?> is not taken, which leaves UTF-8.
  const Case cases[] = {
      {R"(<?xml version="1.0" encoding="UTF-8"?><rss/>)", "", "UTF-8", "", true},
      {R"(<?xml version="1.0"?><rss/>)", "", "UTF-8", "", true},
      {"<rss/>", "", "UTF-8", "", true},
      {"", "", "UTF-8", "", true},
      {R"(<?xml version='1.0' encoding='KOI8-R'?>)", "", "KOI8-R", "KOI8-R", true},
      {R"(<?xml version="1.0" encoding="windows-1251" standalone="yes"?>)", "", "windows-1251", "windows-1251", true},
      {R"(<?xml version="1.0" ENCODING = "Shift_JIS"?>)", "", "Shift_JIS", "WINDOWS-31J", true},
      // Latin-1 and ASCII labels are read as their windows-1252 superset, as browsers read them.
      {R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", "", "ISO-8859-1", "WINDOWS-1252", true},
      {R"(<?xml version="1.0" encoding="us-ascii"?>)", "", "us-ascii", "WINDOWS-1252", true},
      // A wide encoding named in bytes that hold no wide text: the bytes are UTF-8.
      {R"(<?xml version="1.0" encoding="utf-16"?>)", "", "utf-16", "", true},
      {R"(<?xml version="1.0" encoding="x-bogus"?>)", "", "x-bogus", "", false},
      {R"(<?xml version="1.0" encoding="utf-8 evil"?>)", "", "utf-8 evil", "", false},
      {"<?xml version=\"1.0\" encoding=\"x?><evil/><?\"?>", "", "UTF-8", "", true},
      // The answer's charset counts only when the body names no encoding.
      {"<rss/>", "windows-1251", "windows-1251", "windows-1251", true},
      {R"(<?xml version="1.0"?><rss/>)", "iso-8859-1", "iso-8859-1", "WINDOWS-1252", true},
      {R"(<?xml version="1.0" encoding="koi8-r"?>)", "windows-1251", "koi8-r", "koi8-r", true},
      {"<rss/>", "x-bogus", "x-bogus", "", false},
      {"<rss/>", "utf-16le", "utf-16le", "", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "koi8-r", "UTF-8", "", true},
      {"\xFF\xFE<\0r\0"s, "koi8-r", "UTF-16", "UTF-16LE", true},
      {"\xFE\xFF\0<"s, "", "UTF-16", "UTF-16BE", true},
      {"<\0?\0x\0m\0l\0"s, "", "UTF-16", "UTF-16LE", true},
      {"\xFF\xFE\0\0<\0\0\0"s, "", "UTF-32", "UTF-32LE", true},
      {"\0\0\0<"s, "", "UTF-32", "UTF-32BE", true},
  };
  for (const Case& c : cases) {
    const FeedEncoding encoding = DetectFeedEncoding(c.body, c.charset);
    EXPECT_EQ(encoding.name, c.name) << c.body << " / " << c.charset;
    EXPECT_EQ(encoding.converter, c.converter) << c.body << " / " << c.charset;
    EXPECT_EQ(encoding.readable, c.readable) << c.body << " / " << c.charset;
  }
}

TEST(FeedEncodingTest, TheCharsetOfAContentTypeIsItsParameter) {
  // The parameter name is matched in any case. Quotes and surrounding spaces are stripped from the
  // value, and a colon in place of = yields no charset.
  const std::pair<const char*, const char*> cases[] = {
      {"text/xml; charset=windows-1252", "windows-1252"},
      {"application/rss+xml;charset= \"us-ascii\"", "us-ascii"},
      {"text/atom+xml; charset='KOI8-R' ", "KOI8-R"},
      {"text/html; boundary=x; CHARSET=euc-kr", "euc-kr"},
      {"text/xml; charset:iso-8859-1", ""},
      {"text/xml; qs=0.9", ""},
      {"text/xml", ""},
      {"", ""},
  };
  for (const auto& [contentType, charset] : cases) EXPECT_EQ(ContentTypeCharset(contentType), charset) << contentType;
}

// The text every later step reads: UTF-8 of characters XML allows, whatever the bytes were.
TEST(FeedEncodingTest, DecodedTextIsUtf8OfXmlCharactersOnly) {
  struct Case {
    const char* what;
    std::string body;
    const char* charset;
    std::string text;
  };
  // Worked invalid UTF-8 case. A lone FF is one replacement. A cut sequence E2 82 followed by x is
  // one replacement for its valid prefix, and x is kept. The overlong C0 AF, the surrogate ED A0
  // 80 and F4 90 80 80, which lies above U+10FFFF, are replaced byte by byte, 2 + 3 + 4 = 9. The
  // trailing E2 82 is one more. Tab, CR, LF and DEL survive, while other C0 controls and U+FFFE
  // and U+FFFF are dropped.
  const Case cases[] = {
      {"clean UTF-8 as it is", "\xEF\xBB\xBF<rss>\xE2\x82\xAC\tok\r\n</rss>", "",
       "\xEF\xBB\xBF<rss>\xE2\x82\xAC\tok\r\n</rss>"},
      {"invalid UTF-8 replaced, a sequence as far as it goes by one",
       "a\xFFz\xE2\x82x\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82", "",
       "a" + Replaced(1) + "z" + Replaced(1) + "x" + Replaced(9) + Replaced(1)},
      {"controls and non-characters dropped", "a\x01g\x0Bh\x0Ci\x1Fj\0k\xEF\xBF\xBEl\xEF\xBF\xBFm"s, "", "aghijklm"},
      {"a control far into a text read eight bytes at a time", std::string(37, 'x') + "\t\r\n<\x7F\x02>" + "yz", "",
       std::string(37, 'x') + "\t\r\n<\x7F>yz"},
      {"declaration renamed, other pseudo-attributes kept",
       "<?xml version=\"1.0\" encoding=\"koi8-r\" standalone=\"yes\"?><t>\xF0\xD2\xC9\x01</t>", "",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><t>\xD0\x9F\xD1\x80\xD0\xB8</t>"},
      {"windows-1252 under ISO-8859-1, an undefined byte replaced",
       "<?xml version='1.0' encoding='iso-8859-1'?><t>\x93\x80\x81\xE9</t>", "",
       "<?xml version='1.0' encoding='UTF-8'?><t>\xE2\x80\x9C\xE2\x82\xAC\xEF\xBF\xBD\xC3\xA9</t>"},
      {"the answer's charset", "<t>\xC1\xC2</t>", "windows-1251", "<t>\xD0\x91\xD0\x92</t>"},
      {"an invalid Shift_JIS byte and one cut off", "<t>\x82\xA0\xFF\x82</t>\x82", "shift_jis",
       "<t>\xE3\x81\x82" + Replaced(2) + "</t>" + Replaced(1)},
      {"UTF-16, a lone surrogate replaced",
       "\xFF\xFE<\0?\0x\0m\0l\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0U\0T\0F\0-\0\x31\0\x36\0'\0?\0>\0\x00\xD8\x61\0"s, "",
       "<?xml encoding='UTF-8'?>" + Replaced(1) + "a"},
      {"UTF-32 big-endian", "\0\0\xFE\xFF\0\0\0<\0\0\x04\x1F\0\0\0>"s, "", "<\xD0\x9F>"},
      {"an unknown encoding's bytes kept as they are", "<?xml version=\"1.0\" encoding=\"x-bogus\"?>\xFF", "",
       "<?xml version=\"1.0\" encoding=\"x-bogus\"?>\xFF"},
  };
  // Only the decoded text is compared; the chosen encoding is covered by the first test.
  for (const Case& c : cases) EXPECT_EQ(DecodeFeedBody(c.body, c.charset).text, c.text) << c.what;
}

// However many bytes an encoding makes of one, the text holds no more than its limit; past it, the text is
// refused with as much as was decoded.
TEST(FeedEncodingTest, DecodedTextIsHeldToItsLimit) {
  // TSCII writes four Tamil letters, twelve bytes in UTF-8, with the one byte 0x82.
  const std::string tamil(10, '\x82');
  // Each TSCII byte 0x82 becomes the twelve UTF-8 bytes appended here, so ten bytes decode to 120.
  std::string letters;
  for (int i = 0; i < 10; ++i) letters += "\xE0\xAE\xB8\xE0\xAF\x8D\xE0\xAE\xB0\xE0\xAF\x80";
  struct Case {
    const char* what;
    std::string body;
    const char* charset;
    std::size_t limit;
    std::string text;  // empty: refused
  };
  // 120 bytes fit a limit of 120 but not of 119. Forty FF bytes become forty three-byte
  // replacements, 120 bytes, so they pass a limit of 100 although the body is only 40 bytes.
  const Case cases[] = {
      {"converted up to its limit", tamil, "TSCII", 120, letters},
      {"converted past its limit", tamil, "TSCII", 119, ""},
      {"UTF-8 up to its limit", std::string(100, 'x'), "", 100, std::string(100, 'x')},
      {"UTF-8 past its limit", std::string(101, 'x'), "", 100, ""},
      {"invalid UTF-8 replaced past its limit", std::string(40, '\xFF'), "", 100, ""},
  };
  for (const Case& c : cases) {
    const FeedText decoded = DecodeFeedBody(c.body, c.charset, c.limit);
    if (c.text.empty()) {
      // A refused text reports passedLimit equal to the limit that was passed; an accepted one
      // reports none.
      EXPECT_EQ(decoded.passedLimit, c.limit) << c.what;
    } else {
      EXPECT_EQ(decoded.passedLimit, std::nullopt) << c.what;
      EXPECT_EQ(decoded.text, c.text) << c.what;
    }
  }
}

// A store job's memory is foreseen from the text its body makes: what the encoding makes of a byte at most, up to
// the text's limit.
TEST(FeedEncodingTest, ExpectedTextCountsWhatTheEncodingMakesOfEachByte) {
  // The arguments are the encoding, the body size in bytes and the limit. TSCII allows 12 bytes
  // per byte, so 100 gives 1200 and 1000 would give 12000, capped at 10000. windows-1251 allows 3
  // per byte, giving 300, and UTF-8 allows 1, giving 100.
  EXPECT_EQ(DecodedTextBytes(DetectFeedEncoding("", "TSCII"), 100, 10000), 1200u);
  EXPECT_EQ(DecodedTextBytes(DetectFeedEncoding("", "TSCII"), 1000, 10000), 10000u);
  EXPECT_EQ(DecodedTextBytes(DetectFeedEncoding("", "windows-1251"), 100, 10000), 300u);
  EXPECT_EQ(DecodedTextBytes(DetectFeedEncoding("", ""), 100, 10000), 100u);
}

}  // namespace
}  // namespace wendrel::app
