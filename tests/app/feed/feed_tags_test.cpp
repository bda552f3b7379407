/*
 * Checks three helpers for picking feed markup apart. FindTag gives a one-based position or zero.
 * FirstTagContents cuts out the text of the first complete element. DTDList builds the block that
 * declares the Latin-1 character entities. Embedded NUL bytes are searched past, and empty markers
 * find nothing.
 */
#include "app/feed/feed_tags.h"

#include <gtest/gtest.h>

#include <string>

#include "app/feed/entity_dtd.h"

namespace wendrel::app {
namespace {

TEST(FindTag, GivesOneBasedPositionOrZero) {
  // '<item' starts at zero-based index 5, so it reads 6; a match at the very start reads 1, which
  // leaves 0 free to mean not found.
  EXPECT_EQ(FindTag("<item", "<rss><item>"), 6u);
  EXPECT_EQ(FindTag("<rss", "<rss><item>"), 1u);
  EXPECT_EQ(FindTag("<entry", "<rss><item>"), 0u);
  EXPECT_EQ(FindTag("", "<rss><item>"), 0u);
  // Giving the length keeps both leading NULs, so '<b' at index 2 reads 3.
  EXPECT_EQ(FindTag("<b", std::string("\0\0<b", 4)), 3u);
}

TEST(FirstTagContents, CutsTheFirstCompleteElement) {
  struct Case {
    const char* open;
    const char* close;
    std::string text;
    std::string expected;
  };
  // A close before the first open is skipped. An open marker without '>' also matches a tag with
  // attributes.
  const Case cases[] = {
      {"<b>", "</b>", "x<b>one</b><b>two</b>", "one"},
      {"<b>", "</b>", "</b>junk<b>one</b>", "one"},
      {"<b>", "</b>", "<b>unclosed", ""},
      {"<b>", "</b>", "no tags</b>", ""},
      {"<b>", "</b>", "<b></b>", ""},
      {"<title", "</title>", "<title>Plain</title>", "Plain"},
      {"<title", "</title>", R"(<title type="html">With &amp; type</title>)", "With &amp; type"},
      {"<title", "</title>", "<title></title>", ""},
      {"<link", "/>", R"(<link rel="alternate" href="http://x/" />)", R"( rel="alternate" href="http://x/" )"},
      {"<b>", "</b>", std::string("<b>a\0b</b>", 10), std::string("a\0b", 3)},
      {"", "</b>", "<b>x</b>", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstTagContents(c.open, c.close, c.text), c.expected)
        << "open " << c.open << " close " << c.close << " in \"" << c.text << "\"";
  }
}

TEST(DTDList, DeclaresTheLatin1EntitiesOnePerLine) {
  const std::string dtd = DTDList();
  EXPECT_EQ(dtd.substr(0, 27), "<!DOCTYPE xsl:stylesheet[\r\n");
  EXPECT_NE(dtd.find("\r\n<!ENTITY nbsp   \"&#160;\">\r\n<!ENTITY iexcl  \"&#161;\">\r\n"), std::string::npos);
  EXPECT_NE(dtd.find("\r\n<!ENTITY curren \"&#164;\">\r\n"), std::string::npos);
  EXPECT_NE(dtd.find("\r\n<!ENTITY Agrave \"&#192;\">\r\n"), std::string::npos);
  EXPECT_EQ(dtd.substr(dtd.size() - 31), "<!ENTITY yuml   \"&#255;\">\r\n]>\r\n");
  std::size_t lines = 0;
  // One CR LF ends the DOCTYPE line, one ends each entity for codes 160 to 255 (96), and one
  // follows ']>': 98 in all.
  for (std::size_t pos = dtd.find("\r\n"); pos != std::string::npos; pos = dtd.find("\r\n", pos + 2)) ++lines;
  EXPECT_EQ(lines, 98u);
}

}  // namespace
}  // namespace wendrel::app
