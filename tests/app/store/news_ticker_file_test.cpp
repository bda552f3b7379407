/*
 * Tests the news ticker file in both directions. One direction writes newsticker.txt from
 * TickerLine texts; the other reads it back through LoadNetworkTicker or parses single lines with
 * ParseTickerLine. Each line has the form "|T<n>|title|H<n>|link|" and ends in CR LF. The reading
 * tests cover foreign line endings, control characters, oversized titles and links, and a size
 * limit on the whole file. Writing goes through a replacement that leaves the old file intact when
 * the disk fills.
 */
#include "app/store/news_ticker_file.h"

#include <gtest/gtest.h>

#include "app/store/ticker_lines.h"
#include "tests/app/store/full_disk.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testing::FullDisk;
using testsupport::TempFolder;

// Builds an expected item from a title and a link only; every other field keeps TickerItem's
// defaults.
TickerItem Item(std::string text, std::string link) {
  TickerItem item;
  item.text1 = std::move(text);
  item.hyperlink = std::move(link);
  return item;
}

TEST(NewsTicker, WrittenLinesReadBackAsTickerItems) {
  TempFolder folder;
  std::vector<std::string> lines = {TickerLine(0, "First | headline", "http://a.example/1"),
                                    TickerLine(1, "Second\nheadline", "ftp://b.example/2"),
                                    TickerLine(2, "Caf\xC3\xA9 news", "https://c.example/3")};
  WriteNewsTicker(folder.path(), lines);
  // The expected text shows what the writer does. A '|' in a title becomes '/', and a newline
  // becomes a blank. The ftp link is written empty, and UTF-8 bytes are kept.
  EXPECT_EQ(folder.Read("newsticker.txt"),
            "|T0|First / headline|H0|http://a.example/1|\r\n|T1|Second headline|H1||\r\n"
            "|T2|Caf\xC3\xA9 news|H2|https://c.example/3|\r\n");
  auto items = LoadNetworkTicker(folder.path());
  ASSERT_TRUE(items);
  EXPECT_EQ(*items,
            (std::vector<TickerItem>{Item("First / headline", "http://a.example/1"), Item("Second headline", ""),
                                     Item("Caf\xC3\xA9 news", "https://c.example/3")}));
  // Loaded items carry a fixed style: Arial 12, colour 0x000080 on white, margin 8.
  EXPECT_EQ(items->front().fontName, "Arial");
  EXPECT_EQ(items->front().fontSize, 12);
  EXPECT_EQ(items->front().fontColorRgb, 0x000080u);
  EXPECT_EQ(items->front().backgroundRgb, 0xFFFFFFu);
  EXPECT_EQ(items->front().margin, 8);
}

TEST(NewsTicker, NoLinesKeepTheOldFileAndAMissingFileKeepsTheItems) {
  TempFolder folder;
  // With no file there is no result at all. Writing an empty set of lines then leaves an existing
  // file untouched.
  EXPECT_FALSE(LoadNetworkTicker(folder.path()));
  folder.Write("newsticker.txt", "|T0|Kept|H0|http://k.example/|\r\n");
  WriteNewsTicker(folder.path(), {});
  EXPECT_EQ(folder.Read("newsticker.txt"), "|T0|Kept|H0|http://k.example/|\r\n");
}

TEST(NewsTicker, FullDiskKeepsThePreviousFile) {
  TempFolder folder;
  folder.Write("newsticker.txt", "|T0|Kept|H0|http://k.example/|\r\n");
  // Each line is 50 bytes, so 100 lines are about 5000 bytes, more than the 500 given to FullDisk.
  // The write throws StoreError, the old text stays, and the listing shows no leftover file beside
  // it.
  std::vector<std::string> lines(100, TickerLine(0, "A long enough headline", "http://x.example/"));
  FullDisk disk(500);
  EXPECT_THROW(WriteNewsTicker(folder.path(), lines, disk), StoreError);
  EXPECT_EQ(folder.Read("newsticker.txt"), "|T0|Kept|H0|http://k.example/|\r\n");
  EXPECT_EQ(folder.Listing(), "newsticker.txt;");
}

TEST(NewsTicker, ForeignLinesAreReadAsTheyStand) {
  struct Case {
    const char* line;
    int i;
    const char* title;
    const char* link;
  } cases[] = {
      {"|T0|Title|H0|http://a.example/|", 0, "Title", "http://a.example/"},
      // A line whose number is not its position: the text between its first two bars, for both.
      {"|T5|Title|H5|http://a.example/|", 0, "T5", ""},
      {"|T1|Title|H1|http://a.example/", 1, "Title", "http://a.example/"},  // no closing bar
      {"", 0, "", ""},
      {"no bars at all", 3, "", ""},
      {"|T2|Title|H2|javascript:x()|", 2, "Title", ""},
  };
  for (const Case& c : cases) {
    TickerItem item = ParseTickerLine(c.line, c.i);
    EXPECT_EQ(item.text1, c.title) << c.line;
    EXPECT_EQ(item.hyperlink, c.link) << c.line;
  }
}

TEST(NewsTicker, LinesEndedByCrLfLfOrCrAreReadAndAStrayCrShiftsNothing) {
  using namespace std::string_view_literals;
  const std::vector<TickerItem> three = {Item("One", "http://1.example/"), Item("Two", "http://2.example/"),
                                         Item("Three", "")};
  struct Case {
    std::string_view text;
    std::vector<TickerItem> items;
  } cases[] = {
      {"|T0|One|H0|http://1.example/|\r\n|T1|Two|H1|http://2.example/|\r\n|T2|Three|H2||\r\n", three},
      {"|T0|One|H0|http://1.example/|\n|T1|Two|H1|http://2.example/|\n|T2|Three|H2||", three},
      {"|T0|One|H0|http://1.example/|\r|T1|Two|H1|http://2.example/|\r|T2|Three|H2||\r", three},
      // A CR inside a line of a CR LF file belongs to the line; the lines after it keep their numbers.
      {"|T0|O\rne|H0|http://1.example/|\r\n|T1|Two|H1|http://2.example/|\r\n|T2|Three|H2||\r\n",
       {Item("O ne", "http://1.example/"), three[1], three[2]}},
      // A control character in a link drops the link.
      {"|T0|One|H0|http://1.ex\rample/|\r\n|T1|Two|H1|http://2.example/\x1B[2J|\r\n|T2|Three|H2|http://3.e\0x/|"sv,
       {Item("One", ""), Item("Two", ""), Item("Three", "")}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    // Built from the string_view with its length, so the NUL reaches the file.
    folder.Write("newsticker.txt", std::string(c.text));
    auto items = LoadNetworkTicker(folder.path());
    ASSERT_TRUE(items) << c.text;
    EXPECT_EQ(*items, c.items) << c.text;
  }
}

TEST(NewsTicker, HugeTitlesAndLinksFromAnotherMachineAreCut) {
  // A 1 MiB title is cut to kMaxTickerTitleChars, while a link of more than 5000 characters is
  // dropped, not cut.
  std::string title(1 << 20, 'W');
  std::string line = "|T0|" + title + "|H0|http://a.example/" + std::string(5000, 'p') + "|";
  TickerItem item = ParseTickerLine(line, 0);
  EXPECT_EQ(item.text1, std::string(kMaxTickerTitleChars, 'W'));
  EXPECT_EQ(item.hyperlink, "") << "a link over 4 KiB is dropped";
}

TEST(NewsTicker, OnlyWholeLinesWithinTheFirstEightMebibytesAreRead) {
  TempFolder folder;
  const std::string line = "|T0|" + std::string(1000, 'x') + "|H0||\r\n";
  // Each line is 1011 bytes ("|T0|", 1000 x's, "|H0||" and CR LF), and whole is how many of them
  // fit within kMaxNewsTickerBytes. The loop writes one line more, and that line is not read.
  const std::size_t whole = kMaxNewsTickerBytes / line.size();
  std::string text;
  for (std::size_t i = 0; i <= whole; ++i) text += line;  // the last line crosses the limit
  folder.Write("newsticker.txt", text);
  auto items = LoadNetworkTicker(folder.path());
  ASSERT_TRUE(items);
  EXPECT_EQ(items->size(), whole);

  // A single line longer than the limit gives an empty list, not a missing result.
  folder.Write("newsticker.txt", "|T0|" + std::string(kMaxNewsTickerBytes + 10, 'y') + "|H0||\r\n");
  items = LoadNetworkTicker(folder.path());
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->empty()) << "a single line over the limit is not read at all";
}

}  // namespace
}  // namespace wendrel::app
