/*
 * Tests HistoryList. Add keeps entries newest first, moves a repeated text to the front, ignores
 * empty text and drops the oldest entry past capacity. Save writes one CRLF-ended line per entry,
 * with line breaks inside an entry removed. Load reads the lines back, tolerating a missing file,
 * blank lines and other line ends, and stops at capacity. Joined flattens the entries into "a;b;"
 * text so whole lists compare in one check.
 */
#include "app/store/history_list.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

// Each entry is followed by ";", so an empty list gives "" and the order is visible in one string.
std::string Joined(const HistoryList& history) {
  std::string text;
  for (const std::string& entry : history.entries()) text += entry + ";";
  return text;
}

TEST(HistoryListTest, NewestFirstWithoutDuplicatesUpToCapacity) {
  TempFolder folder;
  HistoryList history(folder / "search.log", kSearchHistorySize);
  for (int i = 1; i <= 13; ++i) history.Add("phrase " + std::to_string(i));
  // With capacity kSearchHistorySize, 13 adds leave 12 entries: phrase 13 down to phrase 2.
  ASSERT_EQ(history.entries().size(), 12u);
  EXPECT_EQ(history.entries().front(), "phrase 13");
  EXPECT_EQ(history.entries().back(), "phrase 2") << "the oldest of 13 drops out";

  history.Add("phrase 5");
  EXPECT_EQ(history.entries().front(), "phrase 5");
  EXPECT_EQ(history.entries().size(), 12u) << "a repeated phrase moves up, it is not copied";

  history.Add("");
  EXPECT_EQ(history.entries().front(), "phrase 5") << "an empty text is not kept";
}

TEST(HistoryListTest, TheTwentyFirstAddressPushesOutTheOldest) {
  TempFolder folder;
  HistoryList history(folder / "address.log", kAddressHistorySize);
  // 21 addresses against kAddressHistorySize drop only the first one added.
  for (int i = 1; i <= 21; ++i) history.Add("http://h/" + std::to_string(i));
  EXPECT_EQ(history.entries().size(), 20u);
  EXPECT_FALSE(history.Contains("http://h/1"));
  EXPECT_TRUE(history.Contains("http://h/2"));
}

TEST(HistoryListTest, SavedOneALineAndLoadedAgain) {
  TempFolder folder;
  HistoryList history(folder / "address.log", kAddressHistorySize);
  history.Add("http://a/");
  history.Add("http://b/\r\nhttp://c/");  // a pasted line break would make two entries of the file
  history.Save();
  // The CR and LF inside the second entry are removed, so it becomes one line. The file lists
  // entries newest first, each line ending in CRLF.
  EXPECT_EQ(folder.Read("address.log"), "http://b/http://c/\r\nhttp://a/\r\n");

  HistoryList again(folder / "address.log", kAddressHistorySize);
  again.Load();
  EXPECT_EQ(Joined(again), "http://b/http://c/;http://a/;");
  // Remove returns true only when the text was present, so the second call finds nothing.
  EXPECT_TRUE(again.Remove("http://a/"));
  EXPECT_FALSE(again.Remove("http://a/"));
  EXPECT_EQ(Joined(again), "http://b/http://c/;");
}

TEST(HistoryListTest, LoadToleratesMissingFilesOtherLineEndsAndLongFiles) {
  TempFolder folder;
  HistoryList missing(folder / "search.log", kSearchHistorySize);
  missing.Load();
  EXPECT_TRUE(missing.entries().empty());

  // The lines end in LF, CRLF and a lone CR. The blank line is skipped and the second "b" merges
  // with the first. Loading therefore yields a, b, x0, x1 and so on, stopping at 12 entries taken
  // from the start of the file.
  std::string lines = "a\n\nb\rb\r\n";
  for (int i = 0; i < 30; ++i) lines += "x" + std::to_string(i) + "\n";
  folder.Write("search.log", lines);
  HistoryList history(folder / "search.log", kSearchHistorySize);
  history.Load();
  ASSERT_EQ(history.entries().size(), 12u);
  // Only the first nine characters are compared; the size check above covers the cut.
  EXPECT_EQ(Joined(history).substr(0, 9), "a;b;x0;x1");
}

}  // namespace
}  // namespace wendrel::app
