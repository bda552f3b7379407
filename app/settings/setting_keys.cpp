/*
 * Reads and writes settings by their Setting entry, taking section, key and default from
 * kSettingKeys and clamping integer reads to kSettingRanges.
 */
#include "app/settings/setting_keys.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "app/settings/ini_file.h"

namespace wendrel::app {

namespace {

// Screen-based defaults come from the given screen. Other keys parse defaultText, and an empty
// one, as for None, leaves 0.
int IntDefault(const SettingKey& key, ScreenSize screen) {
  switch (key.from) {
    case DefaultFrom::ScreenHeightLess30: return screen.height - 30;
    case DefaultFrom::ScreenWidth: return screen.width;
    default: break;
  }
  int value = 0;
  std::from_chars(key.defaultText.data(), key.defaultText.data() + key.defaultText.size(), value);
  return value;
}

}  // namespace

std::string ReadSetting(const TIniFile& ini, Setting setting, const std::filesystem::path& appFolder) {
  const SettingKey& key = KeyOf(setting);
  if (std::optional<std::string_view> value = ini.Find(key.section, key.key)) return std::string(*value);
  // Defaults apply only to a missing key; a key that is present but empty reads as "".
  if (key.from == DefaultFrom::AppFolder) return (appFolder / key.defaultText).string();
  return std::string(key.defaultText);
}

int ReadIntSetting(const TIniFile& ini, Setting setting, ScreenSize screen) {
  const SettingKey& key = KeyOf(setting);
  const int value = ini.ReadInteger(key.section, key.key, IntDefault(key, screen));
  // The first range listed for the setting applies: a ResponseTime of "500" reads as 240, and
  // "abc" reads as its default, 30.
  for (const SettingRange& range : kSettingRanges)
    if (range.setting == setting) return std::clamp(value, range.min, range.max);
  return value;
}

bool ReadBoolSetting(const TIniFile& ini, Setting setting) {
  const SettingKey& key = KeyOf(setting);
  // Any defaultText other than "1" gives false.
  return ini.ReadBool(key.section, key.key, key.defaultText == "1");
}

void WriteSetting(TIniFile& ini, Setting setting, std::string_view value) {
  ini.WriteString(KeyOf(setting).section, KeyOf(setting).key, value);
}

void WriteIntSetting(TIniFile& ini, Setting setting, int value) {
  ini.WriteInteger(KeyOf(setting).section, KeyOf(setting).key, value);
}

void WriteBoolSetting(TIniFile& ini, Setting setting, bool value) {
  ini.WriteBool(KeyOf(setting).section, KeyOf(setting).key, value);
}

}  // namespace wendrel::app
