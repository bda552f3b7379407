/*
 * Tests the setup dialog's round trip through wendrel.ini and the pod type list. LoadSetupDialog
 * gathers defaults, the listed feed engines and the stored pod types without creating any folder.
 * SaveSetupDialog writes every dialog key back and stores the pod types in the pod folder named by
 * the values being saved. UpdateSetup must then read the same values. Further tests check that a
 * failed ini write leaves the file as it was and which typed pod types are accepted.
 */
#include "app/settings/setup_dialog.h"

#include <gtest/gtest.h>

#include "app/settings/ini_file.h"
#include "app/settings/setup_values.h"
#include "tests/app/store/full_disk.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testing::FullDisk;
using testsupport::TempFolder;

TEST(SetupDialog, FreshFileShowsTheDefaults) {
  TempFolder app;
  app.Write("wendrel.ini", "[FeedEngines]\nSyndic8=a\nFeed24=b\n");
  // Only the engine names come from the file; every other field shows its default.
  SetupDialogValues values = LoadSetupDialog(app.path());
  // The default Zoom text "10" splits into a whole part of 1 and a fraction of 0.
  EXPECT_EQ(values.zoomWhole, 1);
  EXPECT_EQ(values.zoomFraction, 0);
  EXPECT_TRUE(values.noPop);
  EXPECT_TRUE(values.autoPoll);
  EXPECT_EQ(values.pollHours, 1);
  EXPECT_EQ(values.feedEngineNames, (std::vector<std::string>{"Syndic8", "Feed24"}));
  EXPECT_EQ(values.feedEngine, "Syndic8");
  EXPECT_EQ(values.responseTime, 30);
  EXPECT_EQ(values.newsFolder, (app / "Sites").string());
  EXPECT_EQ(values.podFolder, (app / "podfiles").string());
  EXPECT_TRUE(values.advancedSetup);
  // The pod folder does not exist yet, so the type list is empty rather than the built-in
  // defaults.
  EXPECT_TRUE(values.podTypes.empty()) << "no podtype.dat yet";
  EXPECT_FALSE(std::filesystem::exists(app / "podfiles")) << "showing the dialog makes no folder";
}

TEST(SetupDialog, SaveWritesEveryKeyAndTheTypesIntoTheFolderBeingSaved) {
  TempFolder app;
  std::filesystem::create_directories(app / "podfiles");
  ReplaceFile(app / "podfiles" / "podtype.dat", ".mp3\r\n");
  // Handle is not a dialog key, and the save must leave it where it stands.
  app.Write("wendrel.ini", "[Application]\nAdvancedSetup=0\nHandle=5\n");

  SetupDialogValues values = LoadSetupDialog(app.path());
  EXPECT_FALSE(values.advancedSetup);
  EXPECT_EQ(values.podTypes, (std::vector<std::string>{".mp3"}));
  // Whole 1 and fraction 5 are saved as Zoom=15, which UpdateSetup later reads as a factor of 1.5.
  values.zoomWhole = 1;
  values.zoomFraction = 5;
  values.autoPoll = false;
  values.pollMinutes = 20;
  values.feedEngine = "Feed24";
  values.networkClient = true;
  values.proxyServer = "proxy.lan";
  values.proxyPort = "3128";
  values.tickerArticles = 12;
  values.podFolder = (app / "newpods").string();
  // Saving lowers the type, so ".OGG" lands in the file as ".ogg".
  values.podTypes.push_back(".OGG");
  SaveSetupDialog(values, app.path());

  // The dialog's keys follow the existing ones in a fixed order, section by section. Fields left
  // untouched keep their defaults, such as ResponseTime=30 and Ticker Hours=5.
  EXPECT_EQ(app.Read("wendrel.ini"),
            "[Application]\nAdvancedSetup=0\nHandle=5\nMinimizeClose=0\nTickerOnMinimize=0\nNetworkClient=1\n"
            "ResponseTime=30\nNewsFolder=" +
                (app / "Sites").string() + "\nPodFolder=" + (app / "newpods").string() +
                "\nPodView=0\nProxyServer=proxy.lan\nProxyPort=3128\nTabLocation=0\n"
                "[Browser]\nZoom=15\nNoPop=1\nMultiple=0\n"
                "[Articles]\nOnStartup=0\nAuto=0\nPollHours=1\nPollMinutes=20\n"
                "[FeedEngine]\nSelected=Feed24\n"
                "[Ticker]\nHours=5\nArticles=12\nDisplayOnStartup=0\n");
  // The types are written into newpods, the newly named folder, which the save creates, with CRLF
  // line ends.
  EXPECT_EQ(ReadFileBytes(app / "newpods" / "podtype.dat"), ".mp3\r\n.ogg\r\n");
  EXPECT_EQ(ReadFileBytes(app / "podfiles" / "podtype.dat"), ".mp3\r\n") << "the old folder's list is left alone";

  // The program folder is passed as both data and program folder, so UpdateSetup reads the file
  // just saved.
  SetupValues setup = UpdateSetup(app.path(), app.path());
  EXPECT_DOUBLE_EQ(setup.ZoomFactor, 1.5);
  EXPECT_EQ(setup.PodTypes, (std::vector<std::string>{".mp3", ".ogg"}));
  EXPECT_EQ(LoadSetupDialog(app.path()).podTypes, setup.PodTypes);
}

TEST(SetupDialog, FullDiskKeepsTheSettingsFile) {
  TempFolder app;
  app.Write("wendrel.ini", "[Browser]\nZoom=12\n");
  SetupDialogValues values = LoadSetupDialog(app.path());
  values.zoomFraction = 7;
  // The ini file is given a disk that fails its writes, so UpdateFile throws StoreError.
  FullDisk disk(8);
  TIniFile ini(app / "wendrel.ini", disk);
  ini.WriteString("Browser", "Zoom", "17");
  EXPECT_THROW(ini.UpdateFile(), StoreError);
  // After the failed write the file on disk must still hold Zoom=12.
  EXPECT_EQ(app.Read("wendrel.ini"), "[Browser]\nZoom=12\n");
}

TEST(SetupDialog, PodTypesAreADotAndAtMostFourCharactersInLowerCase) {
  struct Case {
    std::string_view typed;
    std::optional<std::string> kept;
  } cases[] = {
      {".mp3", ".mp3"},         {".MP3", ".mp3"},      {".flac", ".flac"}, {".", "."},
      {".abcde", std::nullopt}, {"mp3", std::nullopt}, {"", std::nullopt},
  };
  // A kept type starts with a dot, has at most four characters after it and is lowered. A lone "."
  // passes, while ".abcde", "mp3" and the empty text give nullopt.
  for (const Case& c : cases) EXPECT_EQ(PodTypeToAdd(c.typed), c.kept) << c.typed;
}

}  // namespace
}  // namespace wendrel::app
