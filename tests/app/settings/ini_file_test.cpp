#include "app/settings/ini_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/store/full_disk.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testing::FullDisk;
using testsupport::TempFolder;

constexpr std::string_view kStored =
    "; kept as written\r\n"
    "[Form]\r\n"
    "Width = 1024\r\n"
    "Top=-12\r\n"
    "Height=tall\r\n"
    "Custom=keep me\r\n"
    "\r\n"
    "[browser]\r\n"
    "NOPOP=0\r\n"
    "Zoom=15\r\n"
    "Multiple=2\r\n";

TEST(IniFile, NamesMatchInAnyCaseAndBadNumbersReadAsDefaults) {
  TempFolder folder;
  folder.Write("wendrel.ini", kStored);
  TIniFile ini(folder / "wendrel.ini");
  EXPECT_EQ(ini.ReadInteger("FORM", "width", 1), 1024);
  EXPECT_EQ(ini.ReadInteger("Form", "Top", 0), -12);
  EXPECT_EQ(ini.ReadInteger("Form", "Height", 600), 600) << "not a number";
  EXPECT_EQ(ini.ReadInteger("Form", "Left", 7), 7) << "missing";
  EXPECT_EQ(ini.ReadString("Form", "Custom", ""), "keep me");
  EXPECT_EQ(ini.ReadString("Browser", "zoom", "10"), "15");
  EXPECT_FALSE(ini.ReadBool("Browser", "NoPop", true));
  EXPECT_TRUE(ini.ReadBool("Browser", "Multiple", false)) << "any number but 0 is true";
  EXPECT_TRUE(ini.ReadBool("Browser", "Absent", true));
  EXPECT_EQ(ini.ReadString("Ticker", "Hours", "5"), "5") << "missing section";
  EXPECT_FALSE(ini.ReadSection("BROWSER").empty());
  EXPECT_TRUE(ini.Find("browser", "multiple"));
  EXPECT_EQ(ini.ReadSection("Form"), (std::vector<std::string>{"Width", "Top", "Height", "Custom"}));
}

TEST(IniFile, WritesKeepUnknownLinesAndTheKeysOwnSpelling) {
  TempFolder folder;
  folder.Write("wendrel.ini", kStored);
  TIniFile ini(folder / "wendrel.ini");
  ini.WriteInteger("form", "WIDTH", 900);
  ini.WriteString("Form", "Left", "3");
  ini.WriteBool("Browser", "Multiple", false);
  ini.WriteString("Ticker", "Hours", "6");
  ini.UpdateFile();
  EXPECT_EQ(folder.Read("wendrel.ini"),
            "; kept as written\n"
            "[Form]\n"
            "Width=900\n"
            "Top=-12\n"
            "Height=tall\n"
            "Custom=keep me\n"
            "Left=3\n"
            "\n"
            "[browser]\n"
            "NOPOP=0\n"
            "Zoom=15\n"
            "Multiple=0\n"
            "[Ticker]\n"
            "Hours=6\n");
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadInteger("Ticker", "Hours", 0), 6);
}

TEST(IniFile, TextThatWouldBreakTheLinesIsRefused) {
  TempFolder folder;
  folder.Write("wendrel.ini", kStored);
  TIniFile ini(folder / "wendrel.ini");
  struct Case {
    std::string_view section, key, value;
  } cases[] = {
      {"Application", "NewsFolder", "/data/odd\n[Application]\nNetworkClient=1"},
      {"Application", "NewsFolder", "carriage\rreturn"},
      {"Application", "News=Folder", "x"},
      {"Appli]cation", "NewsFolder", "x"},
      {"Application", "", "x"},
      {"", "NewsFolder", "x"},
      {"Application", " padded", "x"},
  };
  for (const Case& c : cases)
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), StoreError) << c.section << "/" << c.key;
  EXPECT_FALSE(ini.Modified());
  ini.WriteString("Application", "NewsFolder", "/data/with = and ; inside");
  EXPECT_EQ(ini.ReadString("application", "newsfolder", ""), "/data/with = and ; inside");
}

TEST(IniFile, NothingChangedWritesNothing) {
  TempFolder folder;
  TIniFile absent(folder / "wendrel.ini");
  absent.UpdateFile();
  EXPECT_EQ(folder.Listing(), "") << "no file made when nothing was written";

  folder.Write("wendrel.ini", kStored);
  TIniFile same(folder / "wendrel.ini");
  same.WriteString("Browser", "Zoom", "15");
  same.WriteInteger("Form", "Width", 1024);
  EXPECT_FALSE(same.Modified());
  same.UpdateFile();
  EXPECT_EQ(folder.Read("wendrel.ini"), kStored) << "the file keeps its CR LF lines";
}

TEST(IniFile, EveryReaderSeesTheFileAsItIsNow) {
  TempFolder folder;
  folder.Write("wendrel.ini", "[Browser]\nZoom=12\n");
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadString("Browser", "Zoom", ""), "12");

  TIniFile unsaved(folder / "wendrel.ini");
  unsaved.WriteString("Browser", "Zoom", "99");
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadString("Browser", "Zoom", ""), "12") << "held until UpdateFile";

  // Another program rewrites the file in place, same size: the next reader sees it.
  std::ofstream(folder / "wendrel.ini", std::ios::binary | std::ios::trunc) << "[Browser]\nZoom=13\n";
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadString("Browser", "Zoom", ""), "13");
  std::filesystem::remove(folder / "wendrel.ini");
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadString("Browser", "Zoom", "10"), "10");
}

TEST(IniFile, FullDiskKeepsTheOldFile) {
  TempFolder folder;
  folder.Write("wendrel.ini", kStored);
  FullDisk disk(10);
  TIniFile ini(folder / "wendrel.ini", disk);
  ini.WriteString("Application", "NewsFolder", std::string(200, 'x'));
  EXPECT_THROW(ini.UpdateFile(), StoreError);
  EXPECT_EQ(folder.Read("wendrel.ini"), kStored);
  EXPECT_EQ(folder.Listing(), "wendrel.ini;") << "no temporary file left behind";
}

TEST(IniFile, FileThatCannotBeReadIsNeverWrittenOver) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "folder.ini");
  // A FIFO would block an open for reading until a writer came; it reads as a file that cannot be read.
  ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
  for (const char* name : {"folder.ini", "fifo.ini"}) {
    const auto type = std::filesystem::status(folder / name).type();
    TIniFile ini(folder / name);
    EXPECT_EQ(ini.ReadInteger("Form", "Width", 800), 800) << name;
    ini.WriteInteger("Form", "Width", 900);
    EXPECT_THROW(ini.UpdateFile(), StoreError) << name;
    EXPECT_EQ(std::filesystem::status(folder / name).type(), type) << name;
  }
}

}  // namespace
}  // namespace wendrel::app
