/*
 * Tests the start-up path, in the order the program follows. ReadStartUpSettings reads wendrel.ini
 * at launch and fills in missing entries; UpdateSetup then prepares the folders and derives the
 * setup values. The tests cover the first start's defaults, feed engines and folders, a second
 * start that leaves every file and even the ini file's inode unchanged, and carriage-return line
 * ends. They also cover filling empty engine entries, a data folder apart from the program folder,
 * and writing and reading the window layout by window state.
 */
#include "app/settings/start_up_settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/feed/style_sheets.h"
#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setup_values.h"
#include "app/store/file_replace.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

// Returns the file's inode, or 0 when stat fails. An unchanged inode shows the file was not
// replaced by a new one.
ino_t Inode(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(StartUp, FirstStartWritesEnginesAndMakesFoldersWithDefaults) {
  TempFolder app;
  app.Write("WendrelIcon.gif", "icon");
  // The number passed is written as [Application] Handle; passing std::nullopt writes no Handle,
  // as a later test shows.
  StartUpSettings start = ReadStartUpSettings(app.path(), 4242);
  SetupValues setup = UpdateSetup(app.path(), app.path());

  EXPECT_EQ(start.sourceFile, app / "wendrel.xml");
  // The display name is the source file's name without its extension.
  EXPECT_EQ(start.sourceDisplayName, "wendrel");
  EXPECT_EQ(start.topicFile, app / "topics.xml");
  EXPECT_EQ(start.newsFolder, app / "Sites");
  EXPECT_FALSE(start.maximized);
  EXPECT_TRUE(start.noPop);

  TIniFile ini(app / "wendrel.ini");
  EXPECT_EQ(ini.ReadString("Application", "Handle", ""), "4242");
  EXPECT_EQ(ini.ReadString("FeedEngine", "Selected", ""), "Rssfeeds");
  // The six default engines are written in this order, and Rssfeeds is chosen.
  EXPECT_EQ(ini.ReadSection("FeedEngines"),
            (std::vector<std::string>{"Syndic8", "Rssfeeds", "Feedster", "Completerss", "Search4rss", "Feed24"}));
  for (const std::string& engine : ini.ReadSection("FeedEngines")) {
    std::string url = ini.ReadString("FeedEngines", engine, "");
    EXPECT_EQ(url.rfind("http://", 0), 0u) << engine;
    EXPECT_NE(url.find("|||"), std::string::npos) << engine;
  }
  EXPECT_FALSE(ini.Find("Browser", "Zoom")) << "keys only the dialog writes stay absent";

  EXPECT_EQ(setup.PollIntervalMs, 3600000);
  EXPECT_EQ(setup.CrawlIntervalMs, 3600000);
  EXPECT_EQ(setup.CrawlTimeoutMs, 30000);
  EXPECT_EQ(setup.TickerHours, 5);
  EXPECT_EQ(setup.TickerArticles, 10);
  EXPECT_DOUBLE_EQ(setup.ZoomFactor, 1.0);
  EXPECT_EQ(setup.FeedEngineTemplate, ini.ReadString("FeedEngines", "Rssfeeds", "?"));
  // Nothing has been polled yet, so no caption is shown.
  EXPECT_EQ(setup.PolledCaption, "");
  EXPECT_EQ(setup.NewsFolder, app / "Sites");
  // The default pod types are also written to podfiles/podtype.dat, one per CRLF line.
  EXPECT_EQ(setup.PodTypes, (std::vector<std::string>{".mp3", ".mpg", ".pdf"}));
  EXPECT_EQ(ReadFileBytes(app / "podfiles" / "podtype.dat"), ".mp3\r\n.mpg\r\n.pdf\r\n");
  EXPECT_TRUE(std::filesystem::exists(app / "Sites" / "headlines.xsl"));
  // WendrelIcon.gif beside the program is copied into Sites. pod.gif is absent and is passed over
  // without adding a problem.
  EXPECT_EQ(ReadFileBytes(app / "Sites" / "WendrelIcon.gif"), "icon");
  EXPECT_FALSE(std::filesystem::exists(app / "Sites" / "pod.gif")) << "missing beside the program: passed over";
  EXPECT_TRUE(setup.problems.empty());
}

TEST(StartUp, SecondStartChangesNothing) {
  TempFolder app;
  ReadStartUpSettings(app.path(), 7);
  UpdateSetup(app.path(), app.path());
  // Snapshot after the first start; the second start must leave the ini text, its inode, the type
  // list and the sheet as they were.
  std::string ini = app.Read("wendrel.ini");
  ino_t iniInode = Inode(app / "wendrel.ini");
  std::string types = ReadFileBytes(app / "podfiles" / "podtype.dat");
  std::string sheet = ReadFileBytes(app / "Sites" / "headlines.xsl");

  ReadStartUpSettings(app.path(), 7);
  UpdateSetup(app.path(), app.path());
  EXPECT_EQ(app.Read("wendrel.ini"), ini);
  EXPECT_EQ(Inode(app / "wendrel.ini"), iniInode) << "the file was not even rewritten";
  EXPECT_EQ(ReadFileBytes(app / "podfiles" / "podtype.dat"), types);
  EXPECT_EQ(ReadFileBytes(app / "Sites" / "headlines.xsl"), sheet);
}

TEST(StartUp, SettingsWithCarriageReturnLineEndsSurviveAStart) {
  TempFolder app;
  const std::string news = (app / "news").string();
  // Only bare carriage returns end the lines. Values must still parse, and any rewrite must keep
  // them readable.
  app.Write("wendrel.ini", "[Application]\rResponseTime=45\rNewsFolder=" + news + "\r[Articles]\rPollHours=3\r");
  StartUpSettings start = ReadStartUpSettings(app.path(), 7);
  SetupValues setup = UpdateSetup(app.path(), app.path());
  EXPECT_EQ(start.newsFolder, news);
  // ResponseTime is in seconds, so 45 reads as 45000 ms.
  EXPECT_EQ(start.responseTimeMs, 45000);
  EXPECT_EQ(setup.PollIntervalMs, 3 * 3600000);
  TIniFile ini(app / "wendrel.ini");
  EXPECT_EQ(ini.ReadString("Application", "ResponseTime", ""), "45");
  EXPECT_EQ(ini.ReadString("Application", "NewsFolder", ""), news);
  EXPECT_EQ(ini.ReadString("Articles", "PollHours", ""), "3");
}

TEST(StartUp, EmptyEngineKeysAreFilledAndChosenOnesKept) {
  TempFolder app;
  // The lower-case syndic8 entry is empty and must be filled with the default URL, read back under
  // Syndic8. Feed24's own URL and the chosen engine must stay.
  app.Write("wendrel.ini", "[FeedEngines]\nsyndic8=\nFeed24=http://mine/?q=|||\n[FeedEngine]\nSelected=Feed24\n");
  ReadStartUpSettings(app.path(), std::nullopt);
  TIniFile ini(app / "wendrel.ini");
  EXPECT_EQ(ini.ReadString("FeedEngines", "Syndic8", ""), "http://www.syndic8.com/feedlist.php?ShowMatch=|||");
  EXPECT_EQ(ini.ReadString("FeedEngines", "Feed24", ""), "http://mine/?q=|||");
  EXPECT_EQ(ini.ReadString("FeedEngine", "Selected", ""), "Feed24");
  EXPECT_FALSE(ini.Find("Application", "Handle"));
  // The feed engine template is the entry of the engine named in [FeedEngine] Selected.
  EXPECT_EQ(UpdateSetup(app.path(), app.path()).FeedEngineTemplate, "http://mine/?q=|||");
}

// When the program's folder cannot be written, the reader keeps its files in the data folder; the page's
// images still come from beside the program.
TEST(StartUp, DataFolderGetsThePagesImagesFromBesideTheProgram) {
  TempFolder program;
  // The program folder holds only the page images, each with distinct content so a copy can be
  // traced to its source.
  for (std::string_view image : kHeadlinePageImages) program.Write(image, "image " + std::string(image));
  TempFolder data;
  ReadStartUpSettings(data.path(), 7);
  // The data folder is passed first and the program folder second, so lists and folders go to data
  // while images come from program.
  UpdateSetup(data.path(), program.path());
  EXPECT_EQ(data.Listing(), "Sites;podfiles;wendrel.ini;") << "nothing is copied beside the lists";
  for (std::string_view image : kHeadlinePageImages)
    EXPECT_EQ(ReadFileBytes(data / "Sites" / image), "image " + std::string(image)) << image;
}

struct ExitCase {
  const char* name;
  WindowState state;
  const char* expected;
};

// Normal writes size, place and Max=0. Maximized writes Max=1 and keeps the stored Width.
// Minimized writes neither size, place nor Max. The pane sizes are written in every state.
TEST(StartUp, ExitWritesTheLayoutByWindowState) {
  const ExitCase cases[] = {
      {"normal", WindowState::Normal,
       "[Form]\nWidth=640\nHeight=480\nTop=20\nLeft=10\nMax=0\nNavWidth=200\nFeedHeight=300\nTopicHeight=310\n"},
      {"maximised", WindowState::Maximized,
       "[Form]\nWidth=900\nMax=1\nNavWidth=200\nFeedHeight=300\nTopicHeight=310\n"},
      {"minimised", WindowState::Minimized, "[Form]\nWidth=900\nNavWidth=200\nFeedHeight=300\nTopicHeight=310\n"},
  };
  for (const ExitCase& c : cases) {
    TempFolder app;
    app.Write("wendrel.ini", "[Form]\nWidth=900\n");
    // The fields run width, height, top, left, nav width, feed height, topic height and maximized.
    // The last field is false, yet the written Max follows the window state.
    WriteFormGeometry(app.path(), c.state, FormGeometry{640, 480, 20, 10, 200, 300, 310, false});
    EXPECT_EQ(app.Read("wendrel.ini"), c.expected) << c.name;
    FormGeometry read = ReadFormGeometry(app.path());
    EXPECT_EQ(read.navWidth, 200) << c.name;
    EXPECT_EQ(read.maximized, c.state == WindowState::Maximized) << c.name;
  }
}

TEST(StartUp, MissingLayoutReadsAsDefaults) {
  TempFolder app;
  // No ini file exists, so every field reads as its default.
  FormGeometry read = ReadFormGeometry(app.path());
  EXPECT_EQ(read.width, 800);
  EXPECT_EQ(read.height, 600);
  EXPECT_EQ(read.top, 0);
  EXPECT_EQ(read.navWidth, 185);
  EXPECT_EQ(read.feedHeight, 320);
  EXPECT_EQ(read.topicHeight, 320);
  EXPECT_FALSE(read.maximized);
}

}  // namespace
}  // namespace wendrel::app
