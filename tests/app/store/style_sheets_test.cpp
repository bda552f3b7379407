/*
 * Checks the three built-in XSL sheets: how each is framed, how the normalise sheet turns a feed
 * into the stored article form, the headline page's cell layout, and how the OPML sheet flattens
 * nested categories. The fixture's Transform parses a source, applies a sheet with
 * TransformWithSheet and drops every CR and LF, so expected markup can be searched for on one
 * line. Count tallies matches, overlapping ones included. One test checks that the lean parse done
 * by LoadNormalisedFeed gives the same sheet result as a parse that keeps all white space, over
 * fixtures and every file of the test data corpus.
 */
#include "app/feed/style_sheets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/feed/ascii_markup.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/normalise.h"
#include "app/feed/text_filters.h"
#include "app/store/article_file.h"
#include "app/store/file_replace.h"
#include "tests/app/feed/test_clock.h"
#include "tests/support/test_data.h"
#include "tests/support/whole_document_route.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

class BuiltInSheets : public ::testing::Test {
 protected:
  static std::string Transform(const std::string& source, const std::vector<std::string>& sheet) {
    xml::TXpObjModel model;
    model.NormalizeData = false;
    // A source that fails to parse yields a marker text instead of a result, so the caller's find
    // and Count checks fail and print that marker.
    if (!model.LoadMemory(source.data(), source.size())) return "source does not parse";
    // Without the line breaks of formatted output.
    std::string text = xml::XpToUtf8(TransformWithSheet(model, sheet));
    // Both CR and LF are removed, so output written with either line ending compares the same.
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // Each search restarts one past the last hit, so overlapping matches count: "aa" in "aaa"
    // gives 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(BuiltInSheets, EachSheetIsFramedAsAStyleSheet) {
  for (const auto* sheet : {&NormaliseSheet(), &HeadlineSheet(), &OpmlSheet()}) {
    ASSERT_GT(sheet->size(), 5u);
    EXPECT_EQ((*sheet)[0], R"(<?xml version="1.0"?>)");
    EXPECT_EQ((*sheet)[2], R"(<xsl:template match="/">)");
    EXPECT_EQ(sheet->back(), "</xsl:stylesheet>");
  }
  // This pins one line at a fixed position in the normalise sheet, so adding or removing a line
  // above it fails this check.
  EXPECT_EQ(NormaliseSheet()[3 + 28], "\t<title><xsl:value-of select=\"title\" /></title>");
}

TEST_F(BuiltInSheets, NormalisedFeedBecomesTheStoredArticleForm) {
  const std::string feed =
      "<rss><channel><title>News</title><skipDays><day>Monday</day><day>Sunday</day></skipDays>"
      "<skipHours><hour>1</hour></skipHours>"
      "<image><url>http://x/i.gif</url><title>Logo</title><link>http://x/</link></image>"
      "<item><link>http://x/1</link><title>One &amp; two</title><description><![CDATA[<b>bold</b>]]></description>"
      "<enclosure url='http://x/a.mp3' type='audio/mpeg' length='12'/></item>"
      "<item><title>Second</title></item></channel></rss>";
  // NewArticleDocument runs the feed through NormaliseBySheet. An empty optional stops the test
  // here.
  const std::optional<std::string> stored = testsupport::NewArticleDocument(feed, testsupport::NormaliseBySheet);
  ASSERT_TRUE(stored.has_value());
  const std::string& text = *stored;
  EXPECT_NE(text.find("<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>"), std::string::npos) << text;
  // The skip lists and the image each come out once, with both days and the hour kept. Both items
  // stay, including the one that has only a title.
  EXPECT_EQ(Count(text, "<skipDays>"), 1) << text;
  EXPECT_EQ(Count(text, "<day>"), 2) << text;
  EXPECT_EQ(Count(text, "<hour>1</hour>"), 1) << text;
  EXPECT_EQ(Count(text, "<image>"), 1) << text;
  EXPECT_EQ(Count(text, "<item>"), 2) << text;
  // Children in fixed order, CDATA content as escaped text, the enclosure's three attributes.
  const std::size_t title = text.find("<title>One &amp; two</title>");
  const std::size_t description = text.find("<description>&lt;b>bold&lt;/b></description>");
  const std::size_t link = text.find("<link>http://x/1</link>");
  ASSERT_NE(title, std::string::npos) << text;
  ASSERT_NE(description, std::string::npos) << text;
  // The source gives link before title, so this order shows the sheet writes the children in its
  // own fixed order.
  EXPECT_TRUE(title < description && description < link) << text;
  // The source used single quotes, and the stored form writes the same three attributes in double
  // quotes.
  EXPECT_NE(text.find(R"(<enclosure url="http://x/a.mp3" type="audio/mpeg" length="12")"), std::string::npos) << text;
}

// A normalised feed is parsed without the line breaks between its entries; the sheet's result must be the one
// the feed parsed with all its white space gives. Fixtures: characters beyond Latin-1, white space around
// nested and empty items, xml:space on an item inside a title; then every feed of the corpus.
TEST_F(BuiltInSheets, TheLeanParseGivesTheWholeParsesResult) {
  std::vector<std::pair<std::string, std::string>> feeds = {
      {"fixture",
       "<rss>\r\n<channel>\r\n<title> T \xE2\x82\xAC </title>\r\n<image><url> u </url><title>I</title></image>\r\n"
       "<item>\r<title>\xF0\x9F\x98\x80 &amp;<item> <title> inner </title> </item> &#233;</title>\r"
       "<enclosure url=\"http://x/a&#9;b.mp3\" type=\"audio/mpeg\" length=\"1\"/>\r</item>\r\n<item> </item>\r\n"
       "<item>\r<description><![CDATA[<p>a ]]]]><![CDATA[> b</p>]]></description>\r</item>\r\n</channel>\r\n</rss>"},
      {"xml:space",
       "<rss><channel><item><title>a<item xml:space=\"default\">  b  </item>c</title></item></channel></rss>"},
      {"no items", "<rss><channel><title>T</title></channel></rss>"},
  };
  const testing::FixedClock clock{{2006, 12, 6, 12, 0, 0}};
  const FixedTimeZone zone{std::chrono::hours{1}};
  const FeedDates dates{clock, zone};
  // Corpus feeds are normalised against the fixed clock and zone above, so their text does not
  // depend on when the test runs.
  const std::filesystem::path corpus = std::filesystem::path(WENDREL_TESTDATA) / "feeds";
  WENDREL_NEED_TEST_DATA(corpus);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    FeedNormaliser normaliser(dates, {});
    // Each corpus file is decoded from its raw bytes and has double spaces trimmed before it is
    // normalised. The result is compared the same way as the fixtures.
    feeds.emplace_back(
        entry.path().string(),
        normaliser.NormaliseFeedText(TrimDoubleSpace(DecodeFeedBody(ReadFileBytes(entry.path())).text)).text());
  }
  for (const auto& [name, feed] : feeds) {
    xml::TXpObjModel whole;
    whole.NormalizeData = false;
    whole.SetLoadExternalEntities(false);
    // A feed that the whole parse rejects, or that has no root element, is skipped rather than
    // failed. Only the lean parse is required to succeed.
    if (!whole.LoadMemory(feed.data(), feed.size()) || !whole.GetDocumentElement()) continue;
    xml::TXpObjModel lean;
    ASSERT_TRUE(LoadNormalisedFeed(lean, feed)) << name;
    std::string expected;
    // The whole parse's sheet output goes through AppendAsciiMarkup, so both sides are compared in
    // the same byte form.
    AppendAsciiMarkup(TransformWithSheet(whole, NormaliseSheet()), expected);
    EXPECT_EQ(testsupport::NormaliseBySheet(lean), expected) << name;
  }
}

TEST_F(BuiltInSheets, HeadlinePageShowsTwoItemsARow) {
  const std::string articles =
      "<rss version='2.0'><channel><title>T</title><image><url>u</url><title>Img</title><link>l</link></image>"
      "<item><title>A</title><link>la</link></item><item><title>B</title><link>lb</link></item>"
      "<item><title>C</title><link>lc</link></item></channel></rss>";
  const std::string page = Transform(articles, HeadlineSheet());
  // Four half-width cells for three items pin the two-a-row layout, so any change to how rows are
  // filled fails here.
  EXPECT_EQ(Count(page, "<td valign=\"top\" width=\"50%\">"), 4) << page;
  EXPECT_NE(page.find("<a href=\"lb\">"), std::string::npos) << page;
  // The page must also carry a link whose href is the literal ||Wendrel|| text.
  EXPECT_NE(page.find("<a href=\"||Wendrel||\">"), std::string::npos) << page;
}

TEST_F(BuiltInSheets, OpmlExportFlattensNestedCategories) {
  const std::string list =
      "<feeds><category><title>Outer</title><item><title>F1</title><xmlurl>http://a/rss</xmlurl></item>"
      "<category><title>Inner</title><item><title>F2</title><xmlurl>http://b/rss</xmlurl></item></category>"
      "</category></feeds>";
  const std::string opml = Transform(list, OpmlSheet());
  // Outer's outline holds F1 and closes before Inner's begins, so the nested category comes out
  // flat. Empty description and htmlUrl attributes are written even though the source has neither.
  EXPECT_NE(
      opml.find(
          R"(<outline text="Outer" title="Outer"><outline text="F1" title="F1" description="" htmlUrl="" xmlUrl="http://a/rss"/></outline>)"),
      std::string::npos)
      << opml;
  EXPECT_NE(opml.find(R"(<outline text="Inner" title="Inner"><outline text="F2")"), std::string::npos) << opml;
}

}  // namespace
}  // namespace wendrel::app
