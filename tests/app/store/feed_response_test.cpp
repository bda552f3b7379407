/*
 * Stores fetched feed bodies against a loaded feed list, as the address bar and subscribing do.
 * SetUp writes the sample list as wendrel.xml, makes the Sites folder and loads the list into
 * feeds_. Store then writes the article file through StoreFeedBodyResponse, and CountResponse
 * updates the count on the matching list entry. Count reads that attribute back through
 * FindFeedOfRequest after ConvertSpace, so a request spelled with "%20" finds an entry written
 * with a blank. Changes live in the loaded list until feeds_.Save writes them.
 */
#include "app/store/feed_response.h"

#include <gtest/gtest.h>

#include "app/feed/feed_encoding.h"
#include "app/feed/local_file_names.h"
#include "app/feed/normalise.h"
#include "app/feed/show_age.h"
#include "app/feed/text_filters.h"
#include "app/store/content_children.h"
#include "app/store/file_replace.h"
#include "app/store/list_file.h"
#include "tests/app/feed/test_clock.h"
#include "tests/app/store/list_samples.h"
#include "tests/support/temp_folder.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

using testing::FixedClock;
using testsupport::TempFolder;

class FeedResponseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("wendrel.xml", testing::kFeedList);
    // The article files are written into this folder, so it must exist before any Store.
    std::filesystem::create_directory(news_);
    feeds_.Load();
  }

  std::string Count(std::string_view url) const {
    xml::TXpElement* feed = FindFeedOfRequest(feeds_.dom().Document(), ConvertSpace(url));
    // "no feed" when no list entry matches the address.
    return feed ? xml::XpToUtf8(feed->GetAttribute(u"count")) : "no feed";
  }

  // An RSS 2.0 body of items dated relative to now (3 March 2024 12:00 local).
  static std::string FeedBody(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Daily</title>";
    for (const auto& [title, date] : items)
      body += "<item><title>" + title + "</title><link>http://daily.example/" + title + "</link><description>" + title +
              " &amp; more, caf&#233;</description><pubDate>" + date + "</pubDate></item>";
    return body + "</channel></rss>";
  }

  // Stores a fetched body for the request as the address bar and subscribing do, and counts it.
  StoredArticles Store(std::string_view url, std::string body, const FeedDates& dates) {
    const StoredFeedBody stored = StoreFeedBodyResponse(feeds_.dom().Document(), url, DecodeFeedBody(std::move(body)),
                                                        url, news_, {}, false, dates);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value; the count is updated either way.
    EXPECT_EQ(stored.fault, FeedBodyFault::None) << stored.message;
    CountResponse(feeds_.dom().Document(), url, stored.stored.itemCount);
    return stored.stored;
  }

  FixedClock clock_{{2024, 3, 3, 11, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours(1)};
  FeedDates dates_{clock_, zone_};
  TempFolder folder_;
  std::filesystem::path news_ = folder_ / "Sites";
  ListFile feeds_{folder_ / "wendrel.xml"};
};

TEST_F(FeedResponseTest, RequestFindsItsFeedAndUpdatesItsCount) {
  // The blank of the list's URL travels as "%20"; the article file is named from the list's URL.
  StoredArticles stored =
      Store("http://cup.example/my%20feed.xml", FeedBody({{"one", "Sun, 03 Mar 2024 10:00:00 GMT"}}), dates_);
  EXPECT_EQ(stored.itemCount, 1);
  EXPECT_EQ(Count("http://cup.example/my feed.xml"), "(1)");
  EXPECT_TRUE(std::filesystem::exists(news_ / Strip("http://cup.example/my feed.xml")));
  feeds_.Save();
  // stale="1" and period="2" are the sample entry's own settings, written back beside the new
  // count.
  EXPECT_NE(folder_.Read("wendrel.xml").find(R"xml(<xmlurl count="(1)" stale="1" period="2">)xml"), std::string::npos);
}

// The 2019 item survives the second store: the address has no list entry and so no age limit,
// giving itemCount 2. The list keeps its 5 entries, and daily.example keeps the sample's count
// "(3)".
TEST_F(FeedResponseTest, RequestOfNoKnownFeedIsStoredWithoutExpiryOrCount) {
  const std::string url = "http://removed.example/rss";
  Store(url, FeedBody({{"ancient", "Sun, 03 Mar 2019 10:00:00 GMT"}}), dates_);
  StoredArticles stored = Store(url, FeedBody({{"recent", "Sun, 03 Mar 2024 10:00:00 GMT"}}), dates_);
  EXPECT_EQ(stored.itemCount, 2);
  feeds_.Save();
  ListFile reread(folder_ / "wendrel.xml");
  reread.Load();
  EXPECT_EQ(ListItemCount(reread.dom().Document()), 5);
  EXPECT_EQ(Count("http://daily.example/rss"), "(3)");
}

// The first store keeps both items, since it runs at Sun 3 Mar 11:00 and "first" is then 50 hours
// old...
TEST_F(FeedResponseTest, FeedBytesNormalisedParsedStoredAndMergedWithASecondBody) {
  const std::string url = "http://daily.example/rss";  // stale 2 days
  Store(url, FeedBody({{"second", "Sun, 03 Mar 2024 09:00:00 GMT"}, {"first", "Fri, 01 Mar 2024 09:00:00 GMT"}}),
        dates_);
  EXPECT_EQ(Count(url), "(2)");

  // A day later the feed has a third item; the first, now 74 hours old, expires.
  FixedClock later{{2024, 3, 4, 11, 0, 0}};
  FeedDates laterDates(later, zone_);
  StoredArticles stored =
      Store(url, FeedBody({{"third", "Mon, 04 Mar 2024 10:30:00 GMT"}, {"second", "Sun, 03 Mar 2024 09:00:00 GMT"}}),
            laterDates);
  ASSERT_EQ(stored.itemCount, 2);
  EXPECT_EQ(stored.items[0].title, "third");
  EXPECT_EQ(stored.items[0].description, "third & more, caf\xC3\xA9");
  EXPECT_EQ(stored.items[0].ageText, kLessThanAnHourLabel);
  EXPECT_EQ(stored.items[1].title, "second");
  // "second" is dated 09:00 on Sunday and the later clock reads 11:00 on Monday: 26 hours.
  // "third", at 10:30 the same morning, is half an hour old.
  EXPECT_EQ(stored.items[1].ageText, ShowAge(26));
  EXPECT_EQ(Count(url), "(2)");

  std::string file = ReadFileBytes(news_ / Strip(url));
  // The file starts with the iso-8859-1 declaration and the headline sheet's processing
  // instruction, each ended by CRLF.
  EXPECT_EQ(file.substr(0, file.find("<rss")),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
            "<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>\r\n");
  EXPECT_NE(file.find("caf&#233;"), std::string::npos) << file;
  // Every byte is below 0x80: non-ASCII text goes out as references, as "caf&#233;" does above.
  for (const char c : file) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << file;
}

}  // namespace
}  // namespace wendrel::app
