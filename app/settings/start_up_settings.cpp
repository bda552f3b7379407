/*
 * Reads and writes the settings-file values the main window needs at start-up and at exit.
 * ReadStartUpSettings opens the settings file, reads the start-up values and records the
 * application handle when one is given. It fills every key whose value is empty with that key's
 * start-up text, writes the file back, and only then creates the news folder. ReadFormGeometry and
 * WriteFormGeometry round-trip the window layout, each through its own TIniFile.
 */
#include "app/settings/start_up_settings.h"

#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/settings/setup_values.h"
#include "app/store/list_views.h"

namespace wendrel::app {

StartUpSettings ReadStartUpSettings(const std::filesystem::path& appFolder,
                                    std::optional<std::int64_t> applicationHandle) {
  TIniFile ini(SettingsFileName(appFolder));
  StartUpSettings settings;
  settings.maximized = ReadBoolSetting(ini, Setting::FormMax);
  // Written before the file is updated below, so the handle goes out in the same update as the
  // start-up defaults.
  if (applicationHandle) WriteSetting(ini, Setting::Handle, std::to_string(*applicationHandle));
  settings.sourceFile = ReadSetting(ini, Setting::SourceFile, appFolder);
  settings.sourceDisplayName = SourceDisplayName(settings.sourceFile);
  settings.topicFile = ReadSetting(ini, Setting::TopicSourceFile, appFolder);
  settings.minimizeClose = ReadBoolSetting(ini, Setting::MinimizeClose);
  settings.responseTimeMs = ResponseTimeMsOf(ReadIntSetting(ini, Setting::ResponseTime));
  settings.newsFolder = ReadSetting(ini, Setting::NewsFolder, appFolder);
  settings.noPop = ReadBoolSetting(ini, Setting::NoPop);
  // Keys with no start-up text are skipped, and a key already holding a non-empty value keeps it.
  for (const SettingKey& key : kSettingKeys)
    if (!key.startUpText.empty() && ini.ReadString(key.section, key.key, "").empty())
      ini.WriteString(key.section, key.key, key.startUpText);
  ini.UpdateFile();
  // Creates every missing level of the news folder; a failure here throws out of start-up after
  // the file has already been written.
  std::filesystem::create_directories(settings.newsFolder);
  return settings;
}

FormGeometry ReadFormGeometry(const std::filesystem::path& appFolder) {
  TIniFile ini(SettingsFileName(appFolder));
  FormGeometry geometry;
  geometry.width = ReadIntSetting(ini, Setting::FormWidth);
  geometry.height = ReadIntSetting(ini, Setting::FormHeight);
  geometry.top = ReadIntSetting(ini, Setting::FormTop);
  geometry.left = ReadIntSetting(ini, Setting::FormLeft);
  geometry.navWidth = ReadIntSetting(ini, Setting::FormNavWidth);
  geometry.feedHeight = ReadIntSetting(ini, Setting::FormFeedHeight);
  geometry.topicHeight = ReadIntSetting(ini, Setting::FormTopicHeight);
  geometry.maximized = ReadBoolSetting(ini, Setting::FormMax);
  return geometry;
}

void WriteFormGeometry(const std::filesystem::path& appFolder, WindowState state, const FormGeometry& geometry) {
  TIniFile ini(SettingsFileName(appFolder));
  // Only a normal window saves its size and position and clears Max; a maximised one only sets
  // Max, so the last normal bounds stay in the file.
  if (state == WindowState::Normal) {
    WriteIntSetting(ini, Setting::FormWidth, geometry.width);
    WriteIntSetting(ini, Setting::FormHeight, geometry.height);
    WriteIntSetting(ini, Setting::FormTop, geometry.top);
    WriteIntSetting(ini, Setting::FormLeft, geometry.left);
    WriteBoolSetting(ini, Setting::FormMax, false);
  } else if (state == WindowState::Maximized) {
    WriteBoolSetting(ini, Setting::FormMax, true);
  }
  // Panel sizes are saved in every state, a minimised window included.
  WriteIntSetting(ini, Setting::FormNavWidth, geometry.navWidth);
  WriteIntSetting(ini, Setting::FormFeedHeight, geometry.feedHeight);
  WriteIntSetting(ini, Setting::FormTopicHeight, geometry.topicHeight);
  ini.UpdateFile();
}

}  // namespace wendrel::app
