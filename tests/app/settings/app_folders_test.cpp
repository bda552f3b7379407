#include "app/settings/app_folders.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

TEST(AppFolder, ExecutableFolderWhenWritableElseTheDataFolder) {
  TempFolder root;
  root.Write("file", "not a folder");
  std::filesystem::path readOnly = root / "file" / "bin";
  std::string home = (root / "home").string();
  std::string data = (root / "data").string();
  struct Case {
    const char* name;
    std::filesystem::path executable;
    std::string xdgDataHome;
    std::filesystem::path expected;
  } cases[] = {
      {"writable", root.path(), data, root.path()},
      {"xdg", readOnly, data, root / "data" / "wendrel"},
      {"xdg unset", readOnly, "", root / "home" / ".local" / "share" / "wendrel"},
      {"xdg relative", readOnly, "relative/data", root / "home" / ".local" / "share" / "wendrel"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseAppFolder(c.executable, c.xdgDataHome, home), c.expected) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.name;
  }
  EXPECT_EQ(root.Listing(), "data;file;home;") << "the probe file is gone";
  EXPECT_EQ(SettingsFileName(root.path()), root / "wendrel.ini");
}

TEST(AppFolder, ExecutableFolderHoldsTheTestProgram) {
  EXPECT_TRUE(std::filesystem::exists(ExecutableFolder() / "app_settings_tests"));
}

}  // namespace
}  // namespace wendrel::app
