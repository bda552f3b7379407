/*
 * Tests UpdateSetup and ReadSetupValues, which turn wendrel.ini into SetupValues and prepare the
 * news and pod folders. A parameter table covers how Zoom is parsed and how the poll and crawl
 * intervals are derived. A case table covers clamping of other numbers to the dialog's ranges. The
 * remaining tests check that a pod folder failure lands in problems while later steps still run,
 * and when the headline sheet in the news folder is kept or replaced.
 */
#include "app/settings/setup_values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "app/feed/style_sheets.h"
#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/store/file_replace.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

struct SetupCase {
  const char* name;
  const char* ini;
  double zoom;
  int pollIntervalMs;
  int crawlIntervalMs;
};

// Lets gtest name a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class UpdateSetupTable : public ::testing::TestWithParam<SetupCase> {};

TEST_P(UpdateSetupTable, ZoomAndPollIntervals) {
  TempFolder app;
  const SetupCase& c = GetParam();
  std::filesystem::create_directory(app / "Sites");
  // The shared lines come after the case's own lines, so every case has the same ResponseTime and
  // LastPolled. ResponseTime=12 seconds reads as a 12000 ms crawl timeout.
  app.Write("wendrel.ini", std::string(c.ini) + "\n[Application]\nResponseTime=12\nLastPolled=12/12/2026 10:00:00\n");
  SetupValues setup = UpdateSetup(app.path(), app.path());
  EXPECT_DOUBLE_EQ(setup.ZoomFactor, c.zoom);
  EXPECT_EQ(setup.PollIntervalMs, c.pollIntervalMs);
  EXPECT_EQ(setup.CrawlIntervalMs, c.crawlIntervalMs);
  // Whatever Zoom holds, every later step runs.
  EXPECT_EQ(setup.CrawlTimeoutMs, 12000);
  // The caption wraps the stored LastPolled text unchanged in "[ Last Polled on ... ]".
  EXPECT_EQ(setup.PolledCaption, "[ Last Polled on 12/12/2026 10:00:00 ]");
  // The sheet is written into the Sites folder even when the Zoom value could not be read.
  EXPECT_TRUE(std::filesystem::exists(app / "Sites" / "headlines.xsl"));
}

// Zoom's first digit is the whole part and the rest is the fraction, so 15 gives 1.5 and 125 gives
// 1.25. Text, a comma or an empty value gives 1.0. The interval is hours plus minutes in ms, so 2
// h 30 min gives 9000000. Auto=0 or a total of zero or less gives 0, but OnStartup=1 still
// schedules one crawl after 2000 ms. 1000 h 999 min clamps to 89400000, which is 24 h 50 min.
INSTANTIATE_TEST_SUITE_P(
    Settings, UpdateSetupTable,
    ::testing::Values(SetupCase{"ZoomTen", "[Browser]\nZoom=10", 1.0, 3600000, 3600000},
                      SetupCase{"ZoomFifteen", "[Browser]\nZoom=15", 1.5, 3600000, 3600000},
                      SetupCase{"ZoomThreeDigits", "[Browser]\nZoom=125", 1.25, 3600000, 3600000},
                      SetupCase{"ZoomNotANumber", "[Browser]\nZoom=big", 1.0, 3600000, 3600000},
                      SetupCase{"ZoomWithComma", "[Browser]\nZoom=1,5", 1.0, 3600000, 3600000},
                      SetupCase{"ZoomEmpty", "[Browser]\nZoom=", 1.0, 3600000, 3600000},
                      SetupCase{"HoursAndMinutes", "[Articles]\nPollHours=2\nPollMinutes=30", 1.0, 9000000, 9000000},
                      SetupCase{"AutoOff", "[Articles]\nAuto=0\nPollHours=3", 1.0, 0, 0},
                      SetupCase{"AutoOffPollsOnceAtStart", "[Articles]\nAuto=0\nOnStartup=1", 1.0, 0, 2000},
                      SetupCase{"ZeroInterval", "[Articles]\nPollHours=0\nPollMinutes=0", 1.0, 0, 0},
                      // Numbers beyond the dialog's ranges take the nearest bound.
                      SetupCase{"ZoomBeyondTheDigits", "[Browser]\nZoom=1e5", 9.9, 3600000, 3600000},
                      SetupCase{"ZoomBelowZero", "[Browser]\nZoom=-5", 0.0, 3600000, 3600000},
                      SetupCase{"HoursBeyondADay", "[Articles]\nPollHours=1000\nPollMinutes=999", 1.0, 89400000,
                                89400000},
                      SetupCase{"NegativeInterval", "[Articles]\nPollHours=-1\nPollMinutes=-30", 1.0, 0, 0}),
    [](const ::testing::TestParamInfo<SetupCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(UpdateSetup, NumbersOutsideTheDialogsRangesTakeTheNearestBound) {
  struct Case {
    const char* ini;
    // Each case lists the expected clamped values in the same order as the assertions below.
    int responseTimeMs, tickerHours, tickerArticles, tabLocation, podView;
  } cases[] = {
      {"ResponseTime=3000000\nTabLocation=7\nPodView=9\n[Ticker]\nHours=100000\nArticles=99999", 240000, 25, 50, 1, 2},
      {"ResponseTime=0\nTabLocation=-1\nPodView=-1\n[Ticker]\nHours=0\nArticles=1", 2000, 2, 4, 0, 0},
      {"ResponseTime=-5\n[Ticker]\nHours=-2147483648\nArticles=-7", 2000, 2, 4, 0, 0},
      {"ResponseTime=99999999999999", 30000, 5, 10, 0, 0},  // not an int: the default
  };
  TempFolder app;
  for (const Case& c : cases) {
    app.Write("wendrel.ini", std::string("[Application]\n") + c.ini + "\n");
    // ReadSetupValues is called alone here, so only the values are derived and no folder is
    // prepared.
    SetupValues setup = ReadSetupValues(TIniFile(app / "wendrel.ini"), app.path());
    // ResponseTime is in seconds and becomes ms held to 2000..240000. Ticker hours are held to
    // 2..25, articles to 4..50, TabLocation to 0..1 and PodView to 0..2. A value too large for an
    // int falls back to the defaults of 30 s, 5 and 10.
    EXPECT_EQ(setup.ResponseTimeMs, c.responseTimeMs) << c.ini;
    // The crawl timeout equals the clamped response time in every case.
    EXPECT_EQ(setup.CrawlTimeoutMs, c.responseTimeMs) << c.ini;
    EXPECT_EQ(setup.TickerHours, c.tickerHours) << c.ini;
    EXPECT_EQ(setup.TickerArticles, c.tickerArticles) << c.ini;
    EXPECT_EQ(setup.TabLocation, c.tabLocation) << c.ini;
    EXPECT_EQ(setup.PodView, c.podView) << c.ini;
  }
}

TEST(UpdateSetup, PodFolderThatCannotBeMadeIsReportedAndTheRestStillRuns) {
  TempFolder app;
  std::filesystem::create_directory(app / "Sites");
  app.Write("blocker", "a file where a folder should be");
  // PodFolder lies below a plain file, so that folder cannot be created.
  app.Write("wendrel.ini", "[Application]\nPodFolder=" + (app / "blocker" / "pods").string() + "\n");
  SetupValues setup = UpdateSetup(app.path(), app.path());
  // Exactly one problem is recorded. The built-in default types are still answered, and the news
  // folder still gets its sheet.
  EXPECT_EQ(setup.problems.size(), 1u);
  EXPECT_EQ(setup.PodTypes, (std::vector<std::string>{".mp3", ".mpg", ".pdf"}));
  EXPECT_TRUE(std::filesystem::exists(app / "Sites" / "headlines.xsl"));
}

// A news folder made by an earlier version keeps its own sheet and still gets the page's images it lacks.
TEST(UpdateSetup, StoredTypesLoadInLowerCaseAndExistingSheetIsKept) {
  TempFolder app;
  std::filesystem::create_directories(app / "podfiles");
  std::filesystem::create_directories(app / "Sites");
  // Stored types are read from CRLF lines, lowered and kept in file order.
  ReplaceFile(app / "podfiles" / "podtype.dat", ".OGG\r\n.mp3\r\n");
  ReplaceFile(app / "Sites" / "headlines.xsl", "mine");
  // Data and program folder are the same here, so pod.gif beside the program is copied into Sites
  // even though the sheet there stays.
  app.Write("pod.gif", "pod");
  SetupValues setup = UpdateSetup(app.path(), app.path());
  EXPECT_EQ(setup.PodTypes, (std::vector<std::string>{".ogg", ".mp3"}));
  EXPECT_EQ(ReadFileBytes(app / "Sites" / "headlines.xsl"), "mine");
  EXPECT_EQ(ReadFileBytes(app / "Sites" / "pod.gif"), "pod");
}

// Every headline sheet an earlier version wrote, byte for byte, is replaced by the current one at start; the
// same sheet changed by a single byte is the user's and stays.
TEST(UpdateSetup, EarlierSheetsAreReplacedAndChangedOnesKept) {
  // The sheets written by earlier versions are read from files kept with the test sources.
  const std::filesystem::path earlier = std::filesystem::path(WENDREL_TEST_SOURCE_DIR) / "settings" / "earlier_sheets";
  const std::string current = StyleSheetText(HeadlineSheet());
  for (const char* name : {"headlines-1.xsl", "headlines-2.xsl", "headlines-3.xsl"}) {
    const std::string written = ReadFileBytes(earlier / name);
    // An earlier sheet identical to the current one would let the replacement check pass without
    // proving anything.
    ASSERT_NE(written, current) << name;
    std::string changed = written;
    // One space inserted before the first "<table" makes the sheet differ by a single byte.
    changed.insert(changed.find("<table"), " ");
    // Each earlier sheet, as written, must become the current sheet, while its changed copy must
    // stay exactly as it was; neither case may report a problem.
    for (const auto& [sheet, expected] : {std::pair{written, current}, std::pair{changed, changed}}) {
      TempFolder app;
      std::filesystem::create_directories(app / "Sites");
      ReplaceFile(app / "Sites" / "headlines.xsl", sheet);
      const SetupValues setup = UpdateSetup(app.path(), app.path());
      EXPECT_TRUE(setup.problems.empty()) << name;
      EXPECT_EQ(ReadFileBytes(app / "Sites" / "headlines.xsl"), expected)
          << name << (sheet == written ? " as written" : " changed");
    }
  }
}

}  // namespace
}  // namespace wendrel::app
