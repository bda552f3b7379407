/*
 * Tests the ticker: deciding from a shown age label whether an article counts as new, formatting
 * one pipe-delimited line per headline, cutting titles and dropping unsafe or long links, choosing
 * which links a click follows, and collecting lines across feeds with TickerCycle. Article gives
 * each test article a real age label, made the way the feed code shows ages, instead of a bare
 * hour count. A TickerCycle is built with two limits and an optional callback, which here receives
 * the title of each line added. Line numbers carry on from one AddFeed call to the next.
 */
#include "app/store/ticker_lines.h"

#include <gtest/gtest.h>

#include "app/feed/show_age.h"

namespace wendrel::app {
namespace {

TickerArticle Article(std::string title, int ageHours, std::string link = "http://example.com/a") {
  // An age under one hour takes the less-than-an-hour label; any other age takes ShowAge's text.
  // The description is derived from the link.
  std::string age = ageHours < 1 ? std::string(kLessThanAnHourLabel) : ShowAge(ageHours);
  return {std::move(title), "description of " + link, std::move(link), age};
}

TEST(TickerAge, ShownNumberBelowSettingIsNew) {
  struct Case {
    int ageHours;
    int tickerHours;
    bool isNew;
  } cases[] = {
      {0, 5, true},     // less than an hour
      {1, 5, true},     // "1 hour old"
      {3, 5, true},     // shows 4
      {4, 5, false},    // shows 5
      {9, 11, true},    // shows 10: a two-digit number
      {10, 11, false},  // shows 11
      {30, 25, false},  // "over a day old"
      {50000, 25, false},
  };
  for (const Case& c : cases) {
    std::string age = c.ageHours < 1 ? std::string(kLessThanAnHourLabel) : ShowAge(c.ageHours);
    // IsTickerAge reads the number the label shows, not the age that produced it. Age 3 shows 4,
    // which is below 5, so it is new. Age 4 shows 5, which is not below 5.
    EXPECT_EQ(IsTickerAge(age, c.tickerHours), c.isNew) << age << " with hours " << c.tickerHours;
  }
  // An Atom age is written as a non-breaking space before the label.
  EXPECT_TRUE(IsTickerAge("\xC2\xA0" + ShowAge(2), 5));
  // A label with no readable number counts as 100 hours, which is old for every setting used here.
  EXPECT_EQ(ShownAgeHours("no label"), 100);
  EXPECT_EQ(ShownAgeHours("<b>x hours old"), 100);
}

TEST(TickerLine, FormatKeepsOneLinePerHeadline) {
  struct Case {
    int n;
    const char* title;
    const char* link;
    const char* line;
  } cases[] = {
      {0, "Plain title", "http://a.example/1", "|T0|Plain title|H0|http://a.example/1|"},
      {12, "A | B", "HTTPS://b.example/?q=1|2", "|T12|A / B|H12|HTTPS://b.example/?q=1/2|"},
      {3, "two\r\nlines", "http://c.example/", "|T3|two  lines|H3|http://c.example/|"},
      {4, "script link", "javascript:alert(1)", "|T4|script link|H4||"},
      {5, "no link", "#", "|T5|no link|H5||"},
      {6, "file link", "file:///etc/passwd", "|T6|file link|H6||"},
  };
  // Pipes in the title or link become slashes so the field delimiters stay unambiguous, and CR and
  // LF each become a space. Links starting with javascript: or file:, and a bare #, leave the link
  // field empty. An upper-case HTTPS link is kept.
  for (const Case& c : cases) EXPECT_EQ(TickerLine(c.n, c.title, c.link), c.line) << c.title;
}

// A click follows web addresses and, exactly as given, the reader's own pages its starting items link to.
TEST(TickerLine, AClickFollowsWebLinksAndTheReadersOwnPagesOnly) {
  const std::vector<std::string> own = {"file:///opt/wendrel/help.html"};
  struct Case {
    const char* link;
    const char* followed;
  } cases[] = {
      {"http://a.example/1", "http://a.example/1"},
      {"file:///opt/wendrel/help.html", "file:///opt/wendrel/help.html"},
      {"file:///opt/wendrel/help.html#menus", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"", ""},
  };
  // Only an exact match with an own page is followed, so adding a fragment is enough to refuse it.
  for (const Case& c : cases) EXPECT_EQ(TickerClickLink(c.link, own), c.followed) << c.link;
  EXPECT_EQ(TickerClickLink("file:///opt/wendrel/help.html", {}), "") << "no own pages, none followed";
}

TEST(TickerLine, TitlesAreCutAtACharacterAndLongLinksDropped) {
  std::string megabyte(1 << 20, 'W');
  EXPECT_EQ(TickerLine(0, megabyte, "http://a.example/"),
            "|T0|" + std::string(kMaxTickerTitleChars, 'W') + "|H0|http://a.example/|");
  std::string accented;
  for (int i = 0; i < 400; ++i) accented += "\xC3\xA9";
  // The cut counts characters, not bytes, so with two-byte characters it keeps 2 ×
  // kMaxTickerTitleChars bytes and never splits one.
  EXPECT_EQ(TickerTitle(accented), accented.substr(0, 2 * kMaxTickerTitleChars)) << "two bytes a character";
  EXPECT_EQ(TickerTitle("short"), "short");
  std::string link = "http://a.example/";
  std::string longest = link + std::string(kMaxTickerLinkBytes - link.size(), 'p');
  EXPECT_EQ(TickerLink(longest), longest);
  // A link of exactly kMaxTickerLinkBytes bytes is kept. One byte more drops the link entirely
  // rather than cutting it.
  EXPECT_EQ(TickerLink(longest + "p"), "");
}

TEST(TickerCycle, EachFeedAddsAtMostArticlesPlusOneLinesNumberedAcrossFeeds) {
  std::vector<std::string> matched;
  TickerCycle cycle({5, 10}, [&](const std::string& title, const std::string&) { matched.push_back(title); });
  std::vector<TickerArticle> items;
  // Ages alternate between 0 and 1 hour, so all are new under the 5-hour setting. With the second
  // limit at 10, each feed adds eleven lines (Headline 0 to 10). Ten feeds give 110 lines numbered
  // 0 to 109, without restarting per feed.
  for (int i = 0; i < 20; ++i) items.push_back(Article("Headline " + std::to_string(i), i % 2));
  for (int feed = 0; feed < 10; ++feed) cycle.AddFeed(items, feed);
  ASSERT_EQ(cycle.lineCount(), 110);
  EXPECT_EQ(cycle.lines().front(), "|T0|Headline 0|H0|http://example.com/a|");
  EXPECT_EQ(cycle.lines()[10], "|T10|Headline 10|H10|http://example.com/a|");
  EXPECT_EQ(cycle.lines()[11], "|T11|Headline 0|H11|http://example.com/a|");
  EXPECT_EQ(cycle.lines().back(), "|T109|Headline 10|H109|http://example.com/a|");
  EXPECT_EQ(matched.size(), 110u);
}

TEST(TickerCycle, OldShortAndDirectFetchItemsAddNothing) {
  std::vector<std::string> matched;
  TickerCycle cycle({5, 10}, [&](const std::string& title, const std::string&) { matched.push_back(title); });
  cycle.AddFeed({Article("Old news", 30), Article("Abc", 0), Article("\xC3\xA9t\xC3\xA9s", 0), Article("Fresh", 2)}, 0);
  // Old news at 30 hours is past the 5-hour setting, and Abc has only three characters. The feed
  // tagged DirectFetchTag adds no line at all.
  cycle.AddFeed({Article("Direct fetch", 0)}, DirectFetchTag);
  // "étés" has four characters in six bytes: it counts as long enough.
  EXPECT_EQ(cycle.lines(), (std::vector<std::string>{"|T0|\xC3\xA9t\xC3\xA9s|H0|http://example.com/a|",
                                                     "|T1|Fresh|H1|http://example.com/a|"}));
  EXPECT_EQ(matched, (std::vector<std::string>{"\xC3\xA9t\xC3\xA9s", "Fresh"}));
}

// A stored title is HTML for the headline page; the ticker draws the text the page shows.
TEST(TickerCycle, LinesShowTheTextOfTheStoredTitle) {
  TickerCycle cycle({5, 10}, nullptr);
  // Entities are decoded once and tags are dropped, so &amp;amp; shows as &amp; and <b>Q&A</b>
  // shows as Q&A.
  cycle.AddFeed({Article("if x&lt;y then", 0), Article("AT&amp;T &amp;amp; <b>Q&A</b>", 0)}, 0);
  EXPECT_EQ(cycle.lines(), (std::vector<std::string>{"|T0|if x<y then|H0|http://example.com/a|",
                                                     "|T1|AT&T &amp; Q&A|H1|http://example.com/a|"}));
}

TEST(TickerCycle, OldItemsDoNotUseUpTheCap) {
  // With the second limit at 1, the two old items are skipped without counting against it, and the
  // three new ones give two lines, one plus one.
  TickerCycle cycle({5, 1}, nullptr);
  cycle.AddFeed({Article("Old one", 40), Article("Old two", 40), Article("New one", 0), Article("New two", 0),
                 Article("New three", 0)},
                0);
  EXPECT_EQ(cycle.lineCount(), 2);
}

}  // namespace
}  // namespace wendrel::app
