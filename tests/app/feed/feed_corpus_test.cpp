/*
 * Runs the feed pipeline over a directory of stored feed files. Each body is decoded to UTF-8, its
 * double spaces are trimmed, and it is then normalised against fixed feed dates. One test requires
 * every file, with a stale limit of 0 and of 24, to come out as text that starts with an XML
 * declaration and ends with the closing channel and rss tags. The other test checks that chosen
 * files keep a given title, link or date line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/feed/feed_encoding.h"
#include "app/feed/normalise.h"
#include "app/feed/text_filters.h"
#include "tests/app/feed/test_clock.h"
#include "tests/support/test_data.h"

namespace wendrel::app {
namespace {

using namespace std::chrono;

const std::filesystem::path kFeeds = std::filesystem::path(WENDREL_TESTDATA) / "feeds";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class FeedCorpusTest : public ::testing::Test {
 protected:
  // Builds a fresh normaliser on each call from the fixture's dates, the given stale limit, three
  // file extensions and a feed address. The body passes through the same decode and trim steps in
  // the same order, and only the final text is returned.
  std::string Normalise(const std::string& body, int staleLimitHours = 0) {
    FeedNormaliser normaliser(dates_,
                              {staleLimitHours, {".mp3", ".mpg", ".pdf"}, "http://feeds.example/news/feed.xml"});
    return normaliser.NormaliseFeedText(TrimDoubleSpace(DecodeFeedBody(body).text)).text();
  }

  // The clock reads 6 December 2006, 12:00 UTC and the zone is one hour ahead, so the normaliser's
  // dates are fixed and every run gives the same text.
  testing::FixedClock clock_{{2006, 12, 6, 12, 0, 0}};
  FixedTimeZone zone_{hours{1}};
  FeedDates dates_{clock_, zone_};
};

// Real-world and broken feeds of every kind and encoding: each one is normalised into a complete
// frame, whatever it holds.
TEST_F(FeedCorpusTest, EveryFeedNormalisesIntoACompleteText) {
  WENDREL_NEED_TEST_DATA(kFeeds);
  std::size_t files = 0;
  // The walk recurses, so files in every subdirectory are checked; only regular files are counted
  // and read.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kFeeds)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string body = ReadFile(entry.path());
    for (int staleLimitHours : {0, 24}) {
      const std::string text = Normalise(body, staleLimitHours);
      // The expected tail is 18 bytes: 10 for the closing channel tag, 2 for CRLF and 6 for the
      // closing rss tag. An rfind landing at size - 18 therefore proves the text ends with it.
      EXPECT_EQ(text.rfind("</channel>\r\n</rss>"), text.size() - 18) << entry.path();
      EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\""), 0u) << entry.path();
    }
  }
  // Requiring more than 500 files stops an empty or mostly missing corpus from passing the loop
  // having checked nothing.
  EXPECT_GT(files, 500u);
}

TEST_F(FeedCorpusTest, TitlesLinksAndDatesTheFeedsNameAreCarried) {
  struct Case {
    const char* file;
    const char* expected;
  };
  WENDREL_NEED_TEST_DATA(kFeeds);
  // Channel-level lines are expected between CRLF pairs and item lines between lone CRs, and the
  // pubDate line shows the day/month/year form.
  const Case cases[] = {
      {"wellformed/rss/channel_title.xml", "\r\n<title>Example feed</title>\r\n"},
      {"wellformed/rss/item_guid_not_permalink_conflict_link.xml", "\r<link>http://link.example.com/</link>\r"},
      {"wellformed/rss/item_pubDate.xml", "\r<pubDate>01/01/2004 20:48:21</pubDate>\r"},
      {"wellformed/namespace/rss2.0NSwithModules.xml", "<item>\r<title>Test Item - RSS2.0 w/ NS</title>\r"},
      {"wellformed/rdf/rdf_item_link.xml", "\r<link>http://example.com/1</link>\r"},
      {"wellformed/rdf/rss090_item_title.xml", "<item>\r<title>Item title</title>\r"},
      {"wellformed/atom/feed_title_text_plain.xml", "\r\n<title>Example Atom</title>\r\n"},
      {"wellformed/atom10/entry_title.xml", "<item>\r<title>Example Atom</title>\r"},
      {"wellformed/atom10/entry_link_alternate_map_link_2.xml", "\r<link>http://www.example.com/</link>\r"},
      {"illformed/always_strip_doctype.xml", "\r\n<title>found</title>\r\n"},
  };
  for (const Case& c : cases) {
    const std::string body = ReadFile(kFeeds / c.file);
    ASSERT_FALSE(body.empty()) << c.file;
    const std::string text = Normalise(body);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.file << " lacks " << c.expected << "\n" << text;
  }
}

}  // namespace
}  // namespace wendrel::app
