/*
 * Tests ArticleStore through StoreArticleDocument, which merges a normalised article document into
 * a feed's stored XML file and returns the items kept. A fixed clock and time zone make ages
 * repeatable, and golden files pin the exact bytes written. The tests cover the first write and
 * merging by link with re-aging and expiry under an hour limit. They also cover ticker filtering,
 * the item and byte caps of archives, and replacement of stale, empty or damaged files, with
 * damaged copies kept beside them. Finally they check that stray text inside stored items is
 * dropped and that failures leave the stored file untouched.
 */
#include "app/store/article_store.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <set>

#include "app/feed/show_age.h"
#include "app/store/article_file.h"
#include "tests/app/feed/test_clock.h"
#include "tests/app/store/full_disk.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_document_route.h"

namespace wendrel::app {
namespace {

using testing::FixedClock;
using testing::FullDisk;
using testsupport::StoreArticleDocument;
using testsupport::TempFolder;

// foundDate defaults to 1 March 08:00, so an item's age comes from its pubDate unless that date
// cannot be read.
struct ItemSpec {
  std::string title;
  std::string link;
  std::string pubDate;
  std::string foundDate = "01/03/2024 08:00:00";
};

// An article document as the normalising step hands it over.
std::string ArticleDocument(const std::vector<ItemSpec>& items, std::string_view skipLists = "") {
  // Carries the header, stylesheet reference and channel image the store expects; skip lists, if
  // given, go right after the channel title.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>\r\n"
      "<rss version=\"2.0\"><channel><title>Example feed</title>";
  text += skipLists;
  text += "<image><url>WendrelIcon.gif</url><title>Example feed</title><link>#</link></image>";
  // Each item gets a description built from its title, which later lets an untitled item take its
  // title from the description text.
  for (const ItemSpec& item : items)
    text += "<item><title>" + item.title + "</title><description><![CDATA[<p>About " + item.title +
            "</p>]]></description><link>" + item.link + "</link><pubDate>" + item.pubDate +
            "</pubDate><age><![CDATA[label]]></age><foundDate>" + item.foundDate + "</foundDate></item>";
  return text + "</channel></rss>";
}

std::string Golden(const std::string& name) {
  // Read in binary so line ends compare byte for byte; a missing golden file reads as empty and
  // fails the comparison.
  std::ifstream in(std::string(WENDREL_TEST_SOURCE_DIR) + "/store/golden/" + name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text;
}

// Compares with a golden file; WENDREL_UPDATE_GOLDEN=1 rewrites it instead.
void ExpectGolden(const std::string& actual, const std::string& name) {
  // Any value of the variable, even an empty one, rewrites the golden file, and the test then
  // checks nothing.
  if (std::getenv("WENDREL_UPDATE_GOLDEN")) {
    std::ofstream(std::string(WENDREL_TEST_SOURCE_DIR) + "/store/golden/" + name, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, Golden(name)) << "golden file " << name;
}

std::vector<std::string> Titles(const StoredArticles& stored) {
  std::vector<std::string> titles;
  for (const TickerArticle& item : stored.items) titles.push_back(item.title);
  return titles;
}

class ArticleStoreTest : public ::testing::Test {
 protected:
  // Now: 3 March 2024 12:00 local time, an hour ahead of UTC all year.
  FixedClock clock_{{2024, 3, 3, 11, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours(1)};
  // The dates, the store and so every test share one clock and zone, so all ages are measured from
  // the same local noon.
  FeedDates dates_{clock_, zone_};
  ArticleStore store_{dates_};
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "example_com_feed.xml";
};

TEST_F(ArticleStoreTest, FirstStoreWritesTheNewDocumentFormatted) {
  // {true, 48} is passed when the stored file is to be merged with a 48-hour limit; {false, ...}
  // replaces it instead.
  StoredArticles stored =
      StoreArticleDocument(store_,
                           ArticleDocument({{"Alpha", "http://example.com/a", "03/03/2024 11:30:00"},
                                            {"Beta", "http://example.com/b", "02/03/2024 09:00:00"}}),
                           file_, {true, 48});
  EXPECT_EQ(stored.itemCount, 2);
  EXPECT_EQ(Titles(stored), (std::vector<std::string>{"Alpha", "Beta"}));
  // Golden comparison pins the formatted output, including the items' new ages and found dates.
  ExpectGolden(folder_.Read("example_com_feed.xml"), "first_store.xml");
}

// Measured from 3 March 12:00: the first item is exactly 48 hours old and kept, the second is 49
// and dropped. The unreadable date falls back to foundDate 10:00, two hours old. The item with
// neither date readable is kept with the less-than-an-hour label.
const std::vector<ItemSpec> kStoredItems = {
    {"Kept at the limit", "http://example.com/k48", "01/03/2024 12:00:00"},
    {"Expired", "http://example.com/g49", "01/03/2024 11:00:00"},
    {"Unreadable date", "http://example.com/bad", "32/13/2024 99:00:00", "03/03/2024 10:00:00"},
    {"No dates at all", "http://example.com/none", "", "garbage"},
    {"Young", "http://example.com/young", "03/03/2024 11:40:00"},
};

// Two new links and two already stored. k48 is not added a second time, and g49 stays out because
// it is still past the limit.
const std::vector<ItemSpec> kNewItems = {
    {"New one", "http://example.com/n1", "03/03/2024 11:50:00"},
    {"Stored again", "http://example.com/k48", "01/03/2024 12:00:00"},
    {"Expired again", "http://example.com/g49", "01/03/2024 11:00:00"},
    {"New two", "http://example.com/n2", "03/03/2024 07:00:00"},
};

// An archive stored before untitled items were given titles has them titled at its next store, as new ones are.
TEST_F(ArticleStoreTest, UntitledItemsOfTheArchiveAreTitledAtTheNextStore) {
  // The stored item has an empty title; the new document brings one title and one blank " " title.
  folder_.Write("example_com_feed.xml", ArticleDocument({{"", "http://example.com/old", "03/03/2024 11:00:00"}}));
  const StoredArticles stored =
      StoreArticleDocument(store_,
                           ArticleDocument({{"Fresh", "http://example.com/new", "03/03/2024 11:30:00"},
                                            {" ", "http://example.com/blank", "03/03/2024 11:30:00"}}),
                           file_, {true, 48});
  // Blank titles, new or stored, are taken from the description "<p>About </p>" as "About". New
  // items come before the stored one.
  EXPECT_EQ(Titles(stored), (std::vector<std::string>{"Fresh", "About", "About"}));
}

TEST_F(ArticleStoreTest, MergeReagesExpiresRedatesAndAddsNewLinksInFront) {
  folder_.Write("example_com_feed.xml", ArticleDocument(kStoredItems));
  StoredArticles stored = StoreArticleDocument(store_, ArticleDocument(kNewItems), file_, {true, 48});
  // New links go in front in document order, followed by the surviving stored items in file order.
  EXPECT_EQ(Titles(stored), (std::vector<std::string>{"New one", "New two", "Kept at the limit", "Unreadable date",
                                                      "No dates at all", "Young"}));
  EXPECT_EQ(stored.itemCount, 6);
  EXPECT_EQ(stored.items[2].ageText, ShowAge(48));
  EXPECT_EQ(stored.items[3].ageText, ShowAge(2));
  EXPECT_EQ(stored.items[4].ageText, kLessThanAnHourLabel);
  ExpectGolden(folder_.Read("example_com_feed.xml"), "merged.xml");
}

// Given the ticker's settings, the store answers only the items that make ticker lines, the youngest in file
// order up to the ticker's number, and still counts every item of the file.
TEST_F(ArticleStoreTest, WithTickerSettingsOnlyTheItemsThatMakeTickerLinesComeBack) {
  // The ticker keeps items up to 5 hours old and one article.
  const ArticleStore store(dates_, RealDisk(), TickerSettings{.hours = 5, .articles = 1});
  folder_.Write("example_com_feed.xml", ArticleDocument(kStoredItems));
  StoredArticles merged = StoreArticleDocument(store, ArticleDocument(kNewItems), file_, {true, 48});
  // Only two of the six merged items make ticker lines, yet itemCount still counts the six in the
  // file.
  EXPECT_EQ(Titles(merged), (std::vector<std::string>{"New one", "Unreadable date"}));
  EXPECT_EQ(merged.itemCount, 6);
  // Without archive the stored file is replaced, so only the four new items are counted and one is
  // returned.
  StoredArticles fresh = StoreArticleDocument(store, ArticleDocument(kNewItems), file_, {false, std::nullopt});
  EXPECT_EQ(Titles(fresh), (std::vector<std::string>{"New one"}));
  EXPECT_EQ(fresh.itemCount, 4);
}

TEST_F(ArticleStoreTest, MergeWithoutLimitKeepsEveryStoredItem) {
  folder_.Write("example_com_feed.xml", ArticleDocument(kStoredItems));
  // An empty new document with no hour limit keeps all five stored items, including the expired
  // one.
  StoredArticles stored = StoreArticleDocument(store_, ArticleDocument({}), file_, {true, std::nullopt});
  EXPECT_EQ(stored.itemCount, 5);
}

TEST_F(ArticleStoreTest, NewItemsGoBeforeTheFirstStoredItemWhateverTheSkipLists) {
  const std::string skipLists = "<skipDays><day>Sunday</day></skipDays><skipHours><hour>3</hour></skipHours>";
  folder_.Write("example_com_feed.xml", ArticleDocument({kStoredItems[0]}, skipLists));
  // The new item must land before the stored item, not right after the skip lists that precede the
  // items.
  StoreArticleDocument(store_, ArticleDocument({kNewItems[0]}), file_, {true, 48});
  ExpectGolden(folder_.Read("example_com_feed.xml"), "merged_skip_lists.xml");

  // A stored channel without items takes the new items at its end.
  folder_.Write("example_com_feed.xml", ArticleDocument({}, skipLists));
  StoredArticles stored =
      StoreArticleDocument(store_, ArticleDocument({kNewItems[0], kNewItems[3]}), file_, {true, 48});
  EXPECT_EQ(Titles(stored), (std::vector<std::string>{"New one", "New two"}));
}

// An archive holds at most kMaxArticleItems items and kMaxArchiveBytes of file; the oldest go first, wherever
// they stand, and of equal ages the one further down the file. A feed without archive is not capped.
TEST_F(ArticleStoreTest, ArchiveCapDropsTheOldestItemsFirst) {
  std::vector<ItemSpec> items;
  // The stored file is filled to exactly kMaxArticleItems items, all a day old except items 5, 6
  // and 7, which are two days old.
  for (int i = 0; i < kMaxArticleItems; ++i) {
    const std::string n = std::to_string(i);
    // A day old, but for three items two days old in the middle of the file.
    items.push_back(
        {"Story " + n, "http://example.com/" + n, i >= 5 && i < 8 ? "01/03/2024 12:00:00" : "02/03/2024 12:00:00"});
  }
  folder_.Write("example_com_feed.xml", ArticleDocument(items));
  const std::vector<ItemSpec> fresh = {{"New 1", "http://example.com/n1", "03/03/2024 11:00:00"},
                                       {"New 2", "http://example.com/n2", "03/03/2024 11:00:00"},
                                       {"New 3", "http://example.com/n3", "03/03/2024 11:00:00"},
                                       {"New 4", "http://example.com/n4", "03/03/2024 11:00:00"}};
  // Four new items force four drops: the three oldest items 5, 6 and 7 go first, then the last
  // item in the file among the day-old rest.
  StoredArticles stored = StoreArticleDocument(store_, ArticleDocument(fresh), file_, {true, std::nullopt});
  EXPECT_EQ(stored.itemCount, kMaxArticleItems);
  EXPECT_EQ(stored.droppedByCap, 4);
  std::vector<std::string> titles = Titles(stored);
  for (const char* gone : {"Story 5", "Story 6", "Story 7", "Story 9999"})
    EXPECT_EQ(std::count(titles.begin(), titles.end(), gone), 0) << gone;
  EXPECT_EQ(titles.front(), "New 1");
  EXPECT_EQ(titles.back(), "Story 9998");

  // The same items without archive are kept, all of them.
  StoredArticles plain =
      StoreArticleDocument(store_, ArticleDocument(items), folder_ / "plain.xml", {false, std::nullopt});
  EXPECT_EQ(plain.itemCount, kMaxArticleItems);
  EXPECT_EQ(
      StoreArticleDocument(store_, ArticleDocument(fresh), folder_ / "plain.xml", {false, std::nullopt}).droppedByCap,
      0);

  // Twenty items of a megabyte each (the title stands in the description too) pass the byte cap: the oldest
  // go until the file fits.
  std::vector<ItemSpec> big;
  // Each title is 2^19 x's and appears in the description too, so an item is about a megabyte.
  // pubDates cycle over 1 to 3 March, so items where i % 3 == 0 fall on 1 March and are the
  // oldest.
  for (int i = 0; i < 20; ++i)
    big.push_back({std::to_string(i) + std::string(1 << 19, 'x'), "http://example.com/big" + std::to_string(i),
                   "0" + std::to_string(1 + i % 3) + "/03/2024 0" + std::to_string(i % 10) + ":00:00"});
  StoredArticles capped = StoreArticleDocument(store_, ArticleDocument(big), folder_ / "big.xml", {true, std::nullopt});
  EXPECT_LE(std::filesystem::file_size(folder_ / "big.xml"), kMaxArchiveBytes);
  // The file must fit under kMaxArchiveBytes yet stay within 2 MiB of it, roughly two items, so no
  // more than needed was dropped.
  EXPECT_GT(std::filesystem::file_size(folder_ / "big.xml"), kMaxArchiveBytes - (2u << 20)) << "dropped too many";
  EXPECT_EQ(capped.itemCount + capped.droppedByCap, 20);
  std::set<std::string> keptNumbers;
  // A kept item is identified by the number in front of its x's.
  for (const TickerArticle& kept : capped.items) keptNumbers.insert(kept.title.substr(0, kept.title.find('x')));
  // Only items of 1 March may be missing, and item 0 is not checked; any other gap means a newer
  // item was dropped first.
  for (int i = 1; i < 20; ++i)
    EXPECT_TRUE(i % 3 == 0 || keptNumbers.contains(std::to_string(i))) << i << " went before an item of 1 March";
}

TEST_F(ArticleStoreTest, NoArchiveAndEmptyStoredFilesAreReplaced) {
  struct Case {
    const char* name;
    std::string stored;
    ArticleLimit limit;
  } cases[] = {
      {"stale 0", ArticleDocument(kStoredItems), {false, std::nullopt}},
      {"empty file", "", {true, 48}},
      {"blank file", " \r\n", {true, 48}},
  };
  const std::string fresh = ArticleDocument({kNewItems[0], kNewItems[1]});
  // first.xml is a store with no earlier file; the replaced file must match it byte for byte.
  StoreArticleDocument(store_, fresh, folder_ / "first.xml", {true, 48});
  // A stored file given no archive, and an empty or whitespace-only file, are overwritten as if
  // absent, with no damaged copy and no extra file.
  for (const Case& c : cases) {
    folder_.Write("example_com_feed.xml", c.stored);
    StoredArticles stored = StoreArticleDocument(store_, fresh, file_, c.limit);
    EXPECT_EQ(Titles(stored), (std::vector<std::string>{"New one", "Stored again"})) << c.name;
    EXPECT_EQ(folder_.Read("example_com_feed.xml"), folder_.Read("first.xml")) << c.name;
    EXPECT_TRUE(stored.damagedCopy.empty()) << c.name;
  }
  EXPECT_EQ(folder_.Listing(), "example_com_feed.xml;first.xml;");
}

TEST_F(ArticleStoreTest, DamagedArchiveIsMovedAsideBeforeTheFreshItemsAreStored) {
  const std::string archive = ArticleDocument(kStoredItems);
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {
      {"cut short", archive.substr(0, archive.size() / 2)},
      {"a NUL inside", archive.substr(0, 300) + std::string(1, '\0') + archive.substr(300)},
      {"garbage after the root", archive + "<rss/>"},
      {"not XML", "<html><body>502 Bad Gateway"},
      {"well-formed without its channel", "<?xml version=\"1.0\"?><rss version=\"2.0\"><item/></rss>"},
      {"another root", "<?xml version=\"1.0\"?><opml><body/></opml>"},
  };
  const std::string fresh = ArticleDocument({kNewItems[0]});
  std::string listing = "example_com_feed.xml;";
  // Each case writes another broken archive over the same file. The fresh item is stored, and the
  // broken text is moved aside first.
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    folder_.Write("example_com_feed.xml", cases[n].stored);
    StoredArticles stored = StoreArticleDocument(store_, fresh, file_, {true, 48});
    // Copies are named .damaged, then .damaged-2, -3 and so on, so every case adds a file rather
    // than overwriting an earlier copy.
    const std::string copy = "example_com_feed.xml.damaged" + (n == 0 ? std::string() : "-" + std::to_string(n + 1));
    EXPECT_EQ(stored.damagedCopy, folder_ / copy) << cases[n].name;
    EXPECT_EQ(folder_.Read(copy), cases[n].stored) << cases[n].name << ": an earlier copy is never overwritten";
    EXPECT_EQ(Titles(stored), std::vector<std::string>{"New one"}) << cases[n].name;
    listing += copy + ";";
  }
  EXPECT_EQ(folder_.Listing(), listing);
}

// Text straight inside a stored item (a stray byte, a hand edit, another machine's file) belongs to none of
// its children: the merge drops it and reads the item as if it were not there; the file is not set aside.
TEST_F(ArticleStoreTest, TextStraightInsideStoredItemsIsDroppedByTheMerge) {
  const std::string archive = ArticleDocument(kStoredItems);
  // Replaces every occurrence, resuming after the inserted text so that text is never scanned
  // again.
  const auto damaged = [&archive](std::string_view from, std::string_view to) {
    std::string text = archive;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  };
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {
      {"a byte before every title", damaged("<item><title>", "<item>\x8A<title>")},
      {"text between the children", damaged("</title><description>", "</title>stray<description>")},
      {"a CDATA section before the age", damaged("<age>", "<![CDATA[stray]]><age>")},
      {"text behind the last child", damaged("</foundDate></item>", "</foundDate>stray</item>")},
  };
  // In each case the merge must give the same titles and ages as the undamaged archive.
  for (const auto& c : cases) {
    folder_.Write("example_com_feed.xml", c.stored);
    const StoredArticles stored = StoreArticleDocument(store_, ArticleDocument(kNewItems), file_, {true, 48});
    EXPECT_EQ(Titles(stored), (std::vector<std::string>{"New one", "New two", "Kept at the limit", "Unreadable date",
                                                        "No dates at all", "Young"}))
        << c.name;
    EXPECT_EQ(stored.items[2].ageText, ShowAge(48)) << c.name;
    EXPECT_TRUE(stored.damagedCopy.empty()) << c.name;
    const std::string file = folder_.Read("example_com_feed.xml");
    // Neither the stray text nor the stray byte, written as a character reference, may reach the
    // rewritten file.
    EXPECT_EQ(file.find("stray"), std::string::npos) << c.name << "\n" << file;
    EXPECT_EQ(file.find("&#138;"), std::string::npos) << c.name << "\n" << file;
  }
}

TEST_F(ArticleStoreTest, NewDocumentWithoutChannelAndFullDiskKeepTheStoredFile) {
  const std::string before = ArticleDocument(kStoredItems);
  folder_.Write("example_com_feed.xml", before);
  // A new document without a channel throws StoreError before the stored file is touched.
  EXPECT_THROW(StoreArticleDocument(store_, "<rss version=\"2.0\"><item/></rss>", file_, {true, 48}), StoreError);
  EXPECT_EQ(folder_.Read("example_com_feed.xml"), before);

  // A disk that fails partway makes the store throw. The stored file keeps its old bytes, and no
  // temporary or damaged file is left behind.
  FullDisk disk(300);
  ArticleStore failing(dates_, disk);
  EXPECT_THROW(StoreArticleDocument(failing, ArticleDocument(kNewItems), file_, {true, 48}), StoreError);
  EXPECT_EQ(folder_.Read("example_com_feed.xml"), before);
  EXPECT_EQ(folder_.Listing(), "example_com_feed.xml;");
}

}  // namespace
}  // namespace wendrel::app
