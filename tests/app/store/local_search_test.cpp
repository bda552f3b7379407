/*
 * Tests the local search at three levels. The first level is phrase matching alone, through
 * PrepareSearchPhrase and PhraseMatches; the second is LocalSearchTitle, which names a results
 * page. The third is LocalSearch run over a temporary news folder. The fixture writes two article
 * files, a damaged file and a feed list; each test then runs LocalSearch with an hours value, a
 * phrase and a case flag and reads back the localsearch.xml page it writes. A fixed clock and a
 * fixed one-hour zone make every age cut-off exact.
 */
#include "app/store/local_search.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/feed/local_file_names.h"
#include "app/feed/style_sheets.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "platform/text_kit.h"
#include "tests/app/feed/test_clock.h"
#include "tests/support/temp_folder.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

using testing::FixedClock;
using testsupport::TempFolder;

// One phrase-matching case; text is the stored title and description joined by a blank, and hit is
// whether the phrase must match it.
struct PhraseCase {
  const char* name;
  const char* phrase;
  bool caseSensitive;
  const char* text;  // title + " " + description as stored
  bool hit;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PhraseCase& c, std::ostream* os) { *os << c.name; }

class SearchPhraseTest : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(SearchPhraseTest, MatchesAsExpected) {
  const PhraseCase& c = GetParam();
  SearchPhrase phrase = PrepareSearchPhrase(c.phrase, c.caseSensitive);
  // The test folds the text itself when the search is case-blind, so PhraseMatches always receives
  // text in the same form the phrase was prepared in.
  std::string text = c.caseSensitive ? c.text : platform::FoldCase(c.text);
  EXPECT_EQ(PhraseMatches(phrase, text), c.hit) << "phrase '" << c.phrase << "' in '" << c.text << "'";
}

// The cases show how a phrase is read. Unquoted words match anywhere in any order, but all must be
// present. A quoted phrase must appear as one piece. With seven words, the first five are separate
// and the sixth keeps the rest, so "f g" is one piece and the reversed text "g f ... a" misses. A
// trailing blank is part of the last word, so "linux " misses "about linux" at the end but hits
// "linux kernel". '&' and '<' are plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPhraseTest,
    ::testing::Values(
        PhraseCase{"TwoWordsAnywhereAnyOrder", "Kernel LINUX", false, "New linux release: the KERNEL", true},
        PhraseCase{"TwoWordsNeedBoth", "kernel linux", false, "The kernel grows", false},
        PhraseCase{"QuotedIsOneExactPiece", "\"free software\"", false, "Free Software Day", true},
        PhraseCase{"QuotedWordsApartDoNotMatch", "\"free software\"", false, "software that is free", false},
        PhraseCase{"SixthWordKeepsTheRest", "a b c d e f g", false, "g f e d c b a", false},
        PhraseCase{"SixthWordKeepsTheRestAsOnePiece", "a b c d e f g", false, "a b c d e f g", true},
        PhraseCase{"TrailingBlankIsSearched", "linux ", false, "about linux", false},
        PhraseCase{"TrailingBlankMatchesWithABlank", "linux ", false, "linux kernel", true},
        PhraseCase{"CaseSensitiveKeepsCase", "Linux", true, "linux kernel", false},
        PhraseCase{"MarkupCharactersAreText", "AT&T <b>", false, "at&t <b>bold</b>", true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(LocalSearchTitleTest, NamesThePhraseAsSearchedOrTheHours) {
  // The request is hours, phrase and case flag. A case-blind title drops the quotes and folds the
  // phrase. When the phrase is empty, the hours are named instead, and a non-empty phrase is named
  // even when hours are given.
  EXPECT_EQ(LocalSearchTitle({"", "\"Free Software\"", false}), "Search Results for: free software");
  EXPECT_EQ(LocalSearchTitle({"", "Free", true}), "Search Results for: Free");
  EXPECT_EQ(LocalSearchTitle({"2", "", false}), "Headlines that are no more than 2 hours old.");
  EXPECT_EQ(LocalSearchTitle({"2", "Free", false}), "Search Results for: free") << "the phrase wins";
}

// Now is 3 March 2024 11:00 UTC, 12:00 local time (one hour ahead of UTC). Items are stored in local time.
class LocalSearchTest : public ::testing::Test {
 protected:
  // Pub dates are day/month/year in local time, so "02/03/2024 11:00:00" is 25 hours before the
  // local 12:00. The feed list names a feed with no file, the damaged feed, feed a, feed b and
  // feed a again. The age test expects each of a's items once, and no titles from the missing or
  // damaged feed.
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "Sites");
    WriteArticles("http://a.example/rss",
                  {Item("Half an hour", "03/03/2024 11:30:00"), Item("One hour", "03/03/2024 11:00:00"),
                   Item("Two hours", "03/03/2024 10:00:00"), Item("Two hours 59", "03/03/2024 09:01:00"),
                   Item("Three hours", "03/03/2024 09:00:00"), Item("Day and one hour", "02/03/2024 11:00:00")});
    WriteArticles(
        "http://b.example/rss",
        {Item("Two days", "01/03/2024 12:00:00"), Item("Two days and one hour", "01/03/2024 11:00:00"),
         Item("Found an hour ago", "no date", "03/03/2024 11:00:00"), Item("In the future", "03/03/2024 13:00:00"),
         Item("AT&amp;T &lt;b&gt; deal", "01/01/2024 00:00:00")});
    // An article file cut off mid-item; the searches below still return a page, and the file
    // contributes no items to it.
    folder_.Write("Sites/" + Strip("http://damaged.example/rss"), "<rss><channel><item><title>Lost");
    WriteList({"http://missing.example/rss", "http://damaged.example/rss", "http://a.example/rss",
               "http://b.example/rss", "http://a.example/rss"});
  }

  // The age element holds a fixed label that is never a real age. The hits test checks that the
  // label comes through unchanged. The found date is empty unless given; "Found an hour ago" has
  // an unreadable pub date, and the age test counts it as one hour old by its found date.
  static std::string Item(const std::string& title, const std::string& pubDate, const std::string& found = "") {
    return "<item><title>" + title + "</title><description>About " + title + "</description><link>http://x/" + title +
           "</link><pubDate>" + pubDate + "</pubDate><age>stale label</age><foundDate>" + found + "</foundDate></item>";
  }

  void WriteArticles(const std::string& url, const std::vector<std::string>& items) {
    // The article files declare iso-8859-1, which is why the case-folding test writes characters
    // beyond Latin-1 as numeric references.
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><rss version=\"2.0\"><channel><title>T</title>";
    for (const std::string& item : items) text += item;
    folder_.Write("Sites/" + Strip(url), text + "</channel></rss>");
  }

  void WriteList(const std::vector<std::string>& urls) {
    std::string text = "<rss version=\"2.0\"><channel><category><title>C</title>";
    for (const std::string& url : urls)
      text += "<item><title>F</title><xmlurl count=\"(0)\" stale=\"0\" period=\"0\">" + url + "</xmlurl></item>";
    folder_.Write("wendrel.xml", text + "</category></channel></rss>");
  }

  std::optional<LocalSearchResult> Run(LocalSearchRequest request) {
    // The feed list, the folder of article files, and the folder where the page and its sheet and
    // images are written.
    return LocalSearch(request, {folder_ / "wendrel.xml", folder_ / "Sites", folder_.path()}, dates_);
  }

  // The titles of the page's items after the two empty ones, joined with "|"; the page's image title first.
  std::string PageTitles() {
    xml::TXpObjModel page;
    std::string text = folder_.Read("localsearch.xml");
    EXPECT_TRUE(page.LoadMemory(text.data(), text.size())) << text;
    // Items 0 and 1 are the two empty items that every page starts with, as the empty-list test
    // shows, so titles are taken from index 2 on.
    std::vector<xml::TXpElement*> items = ArticleItems(page.Document());
    std::string titles = NodeText(*ArticleChannel(page.Document())->FindElement(u"image")->FindElement(u"title"));
    EXPECT_GE(items.size(), 2u);
    for (std::size_t i = 2; i < items.size(); ++i) titles += "|" + ChildText(*items[i], kItemTitle);
    return titles;
  }

  TempFolder folder_;
  // 11:00 UTC with the zone one hour ahead gives 12:00 local, the time the stored dates are
  // compared against.
  FixedClock clock_{{2024, 3, 3, 11, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours(1)};
  FeedDates dates_{clock_, zone_};
};

// Ages are whole hours, rounded to the nearest as the merge labels them: 11:30 is 0, 09:01 is 3 hours, and a
// date ahead of the clock is 0.
TEST_F(LocalSearchTest, AgeSearchCountsWholeHoursFromTheStoredDateEachFileOnce) {
  struct Case {
    const char* hours;
    const char* titles;
  };
  const std::string title = "Headlines that are no more than ";
  // The ages are worked out from 12:00 local time. "Half an hour" (11:30) is 0.5 hours and counts
  // as 0; "In the future" (13:00) also counts as 0. "Two hours 59" (09:01) rounds to 3, so it
  // misses the 2-hour cut but not the 25-hour one. "Day and one hour" is exactly 25 hours, and
  // "Two days" is 48. "Two days and one hour" (49 hours) and the January item never qualify.
  // Titles follow list order, a then b, then file order.
  for (const Case& c : {
           Case{"0", "|Half an hour|In the future"},
           Case{"1", "|Half an hour|One hour|Found an hour ago|In the future"},
           Case{"2", "|Half an hour|One hour|Two hours|Found an hour ago|In the future"},
           Case{"25",
                "|Half an hour|One hour|Two hours|Two hours 59|Three hours|Day and one hour|Found an hour ago|"
                "In the future"},
           Case{"48",
                "|Half an hour|One hour|Two hours|Two hours 59|Three hours|Day and one hour|Two days|"
                "Found an hour ago|In the future"},
       }) {
    std::optional<LocalSearchResult> result = Run({c.hours, "", false});
    ASSERT_TRUE(result);
    EXPECT_EQ(PageTitles(), title + c.hours + " hours old." + c.titles) << c.hours << " hours";
  }
}

TEST_F(LocalSearchTest, PhraseWithMarkupIsSafeOnThePageAndFound) {
  // The stored title "AT&amp;T &lt;b&gt; deal" is the text "AT&T <b> deal", which the phrase
  // matches. The page must still load as XML in PageTitles, with the folded phrase in its title.
  std::optional<LocalSearchResult> result = Run({"", "AT&T <b>", false});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->hits, 1);
  EXPECT_EQ(result->page, folder_ / "localsearch.xml");
  EXPECT_EQ(PageTitles(), "Search Results for: at&t <b>|AT&T <b> deal");
}

// The folded phrase "ΟΔΌΣ" becomes "οδόσ" without a final sigma, and the stored "Οδός" folds the
// same way, so it matches. The case-sensitive "ЁЛКИ" finds nothing, because no stored title is in
// capitals.
TEST_F(LocalSearchTest, CaseBlindSearchFoldsEveryScript) {
  // Stored as article files store them, beyond Latin-1 as references: "Ёлки lit", "Old ёлки", "Οδός road".
  WriteArticles("http://c.example/rss", {Item("&#1025;&#1083;&#1082;&#1080; lit", "03/03/2024 11:00:00"),
                                         Item("Old &#1105;&#1083;&#1082;&#1080;", "03/03/2024 11:00:00"),
                                         Item("&#927;&#948;&#972;&#962; road", "03/03/2024 11:00:00")});
  WriteList({"http://c.example/rss"});
  ASSERT_TRUE(Run({"", "ЁЛКИ", false}));
  EXPECT_EQ(PageTitles(), "Search Results for: ёлки|Ёлки lit|Old ёлки");
  ASSERT_TRUE(Run({"", "ΟΔΌΣ", false}));
  EXPECT_EQ(PageTitles(), "Search Results for: οδόσ|Οδός road");
  ASSERT_TRUE(Run({"", "ЁЛКИ", true}));
  EXPECT_EQ(PageTitles(), "Search Results for: ЁЛКИ");
}

TEST_F(LocalSearchTest, ThePhraseWinsOverTheHoursAndTheLampDimsForEachItem) {
  // The callback is given false to dim and true to light the lamp. The phrase wins over the
  // one-hour limit, so every item is searched. The expected marks cover feed a's six items, then
  // feed b's five. Feed a, listed twice, is searched once, and the damaged file adds no marks.
  std::string lamp;
  std::optional<LocalSearchResult> result =
      LocalSearch({"1", "two days and", false}, {folder_ / "wendrel.xml", folder_ / "Sites", folder_.path()}, dates_,
                  [&](bool lit) { lamp += lit ? "|" : "."; });
  ASSERT_TRUE(result);
  EXPECT_EQ(PageTitles(), "Search Results for: two days and|Two days and one hour");
  // Dimmed for each of the six and five items of the two article files, lit again after each file.
  EXPECT_EQ(lamp, "......|.....|");
}

TEST_F(LocalSearchTest, HitsAreExactCopiesOfTheStoredItems) {
  // The link, the pub date and the stale age label all come through unchanged, so a hit is copied
  // from the stored item, not rebuilt from its title.
  ASSERT_TRUE(Run({"", "two days and", false}));
  xml::TXpObjModel page;
  std::string text = folder_.Read("localsearch.xml");
  ASSERT_TRUE(page.LoadMemory(text.data(), text.size()));
  std::vector<xml::TXpElement*> items = ArticleItems(page.Document());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(ChildText(*items[2], kItemLink), "http://x/Two days and one hour");
  EXPECT_EQ(ChildText(*items[2], kItemPubDate), "01/03/2024 11:00:00");
  EXPECT_EQ(ChildText(*items[2], kItemAge), "stale label");
}

TEST_F(LocalSearchTest, NoFeedsGiveOnlyTheTwoEmptyItemsAndNoRequestNoPage) {
  // An empty list still gives a page with its title and the two empty items. An empty phrase with
  // empty hours gives no result, and hours that are not a number throw invalid_argument.
  WriteList({});
  ASSERT_TRUE(Run({"", "anything", false}));
  EXPECT_EQ(PageTitles(), "Search Results for: anything");
  EXPECT_EQ(Run({"", "", false}), std::nullopt);
  EXPECT_THROW(Run({"two", "", false}), std::invalid_argument);
}

TEST_F(LocalSearchTest, HeadlineSheetBesideThePageFallsBackToTheBuiltInOne) {
  ASSERT_TRUE(Run({"", "x", false}));
  // With no headlines.xsl in Sites, the built-in sheet is written beside the page. Once Sites
  // holds one, that file replaces the built-in copy on the next run.
  EXPECT_EQ(folder_.Read("headlines.xsl"), StyleSheetText(HeadlineSheet()));
  folder_.Write("Sites/headlines.xsl", "<xsl:stylesheet/>");
  ASSERT_TRUE(Run({"", "x", false}));
  EXPECT_EQ(folder_.Read("headlines.xsl"), "<xsl:stylesheet/>");
}

// A page written outside the news folder (the reader's files in the user's data folder) shows the news
// folder's images; one already beside it stays.
TEST_F(LocalSearchTest, ImagesOfTheNewsFolderStandBesideThePage) {
  // The icon is copied because none is beside the page, pod.gif already beside the page is kept,
  // and the logo is absent from Sites, so nothing is copied for it.
  folder_.Write("Sites/WendrelIcon.gif", "icon");
  folder_.Write("Sites/pod.gif", "pod");
  folder_.Write("pod.gif", "shipped pod");
  ASSERT_TRUE(Run({"", "x", false}));
  EXPECT_EQ(folder_.Read("WendrelIcon.gif"), "icon");
  EXPECT_EQ(folder_.Read("pod.gif"), "shipped pod");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "WendrelLogo.gif")) << "none in the news folder, none copied";
}

}  // namespace
}  // namespace wendrel::app
