/*
 * Tests the setting key table and the readers built on it. Every section and key pair must be
 * unique regardless of case, and every text default must parse as its declared type. Defaults that
 * come from the program folder or the screen size must come out as expected. Integers read from a
 * hand-edited file are held to the screen range kMaxPixels.
 */
#include "app/settings/setting_keys.h"

#include <charconv>
#include <set>

#include <gtest/gtest.h>

#include "app/settings/ini_file.h"
#include "platform/text_kit.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

TEST(SettingKeys, EachKeyOnceWithADefaultOfItsType) {
  std::set<std::string> seen;
  for (const SettingKey& key : kSettingKeys) {
    // Section and key are lowered and joined with a slash, so two keys that differ only in case
    // collide in the set.
    std::string name = platform::LowerCase(key.section) + "/" + platform::LowerCase(key.key);
    EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    // Keys whose default does not come from text have nothing to parse here and are skipped.
    if (key.from != DefaultFrom::Text) continue;
    if (key.type == SettingType::Bool) {
      EXPECT_TRUE(key.defaultText == "0" || key.defaultText == "1") << name;
    }
    if (key.type == SettingType::Int) {
      int value = 0;
      // from_chars must succeed and also consume the whole text, so a trailing unit or an empty
      // default fails.
      const char* last = key.defaultText.data() + key.defaultText.size();
      auto [end, error] = std::from_chars(key.defaultText.data(), last, value);
      EXPECT_TRUE(error == std::errc() && end == last) << name;
    }
  }
}

TEST(SettingKeys, DefaultsFollowTheProgramFolderAndTheScreen) {
  TempFolder app;
  app.Write("wendrel.ini", "[Ticker]\nLeft=oops\n");
  TIniFile ini(app / "wendrel.ini");
  // Path defaults are joined onto the folder passed in, not onto the folder the ini file lies in.
  EXPECT_EQ(ReadSetting(ini, Setting::SourceFile, app.path()), (app / "wendrel.xml").string());
  EXPECT_EQ(ReadSetting(ini, Setting::PodFolder, app.path()), (app / "podfiles").string());
  // With a 1920x1080 screen the ticker's default top is 1050, 30 pixels above the bottom, and its
  // default width is the full 1920.
  EXPECT_EQ(ReadIntSetting(ini, Setting::TickerTop, {1920, 1080}), 1050);
  EXPECT_EQ(ReadIntSetting(ini, Setting::TickerWidth, {1920, 1080}), 1920);
  // "oops" does not parse, so the key's default of 0 is returned instead of an error.
  EXPECT_EQ(ReadIntSetting(ini, Setting::TickerLeft), 0) << "not a number";
  EXPECT_EQ(ReadIntSetting(ini, Setting::AddFormWidth), 265);
  EXPECT_EQ(ReadIntSetting(ini, Setting::AddFormHeight), 180);
  EXPECT_TRUE(ReadBoolSetting(ini, Setting::AdvancedSetup));
  // Zoom has no entry in the file, so ReadSetting returns its default text "10" unchanged.
  EXPECT_EQ(ReadSetting(ini, Setting::Zoom, app.path()), "10");
}

// A hand-edited window size or place beyond any screen would overflow the arithmetic that lays the
// window out.
TEST(SettingKeys, WindowPlacesAndSizesStayWithinAnyScreen) {
  TempFolder app;
  app.Write("wendrel.ini",
            "[Form]\nWidth=2147483647\nNavWidth=-2147483648\nTop=-2147483648\nLeft=1024\n"
            "[Ticker]\nWidth=-1\nTop=2000000000\n");
  TIniFile ini(app / "wendrel.ini");
  // Sizes are held to 0..kMaxPixels and places to -kMaxPixels..kMaxPixels. Width at INT_MAX
  // becomes kMaxPixels, NavWidth at INT_MIN becomes 0, Top at INT_MIN becomes -kMaxPixels, and
  // 1024 passes through.
  EXPECT_EQ(ReadIntSetting(ini, Setting::FormWidth), kMaxPixels);
  EXPECT_EQ(ReadIntSetting(ini, Setting::FormNavWidth), 0);
  EXPECT_EQ(ReadIntSetting(ini, Setting::FormTop), -kMaxPixels);
  EXPECT_EQ(ReadIntSetting(ini, Setting::FormLeft), 1024);
  // Ticker values are clamped the same way, even though their defaults depend on the screen: -1
  // becomes 0 and two billion becomes kMaxPixels.
  EXPECT_EQ(ReadIntSetting(ini, Setting::TickerWidth, {1920, 1080}), 0);
  EXPECT_EQ(ReadIntSetting(ini, Setting::TickerTop, {1920, 1080}), kMaxPixels);
}

}  // namespace
}  // namespace wendrel::app
