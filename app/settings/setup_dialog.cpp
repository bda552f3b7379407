/*
 * Moves the setup dialog's values between the settings file and SetupDialogValues, opening one
 * TIniFile per load or save, and keeps the pod type list beside the pod folder. Saving writes
 * every key, then calls UpdateFile, then saves the pod list, so a StoreError from UpdateFile
 * leaves the list unsaved.
 */
#include "app/settings/setup_dialog.h"

#include <charconv>
#include <system_error>

#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/settings/setup_values.h"
#include "platform/text_kit.h"

namespace wendrel::app {

namespace {

// The longest extension the list takes, with its dot.
constexpr std::size_t kMaxPodTypeLength = 5;

// The whole text must be a decimal number; empty or partial text gives the fallback.
int DigitOr(std::string_view text, int fallback) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : fallback;
}

}  // namespace

SetupDialogValues LoadSetupDialog(const std::filesystem::path& appFolder) {
  TIniFile ini(SettingsFileName(appFolder));
  SetupDialogValues values;
  values.noPop = ReadBoolSetting(ini, Setting::NoPop);
  values.pollOnStartup = ReadBoolSetting(ini, Setting::PollOnStartup);
  values.multipleTabs = ReadBoolSetting(ini, Setting::Multiple);
  std::string zoom = ReadSetting(ini, Setting::Zoom, appFolder);
  std::string_view zoomText(zoom);
  // The first character of Zoom is the whole part and the rest is the fraction: "15" gives 1 and
  // 5, "125" gives 1 and 25, and "" gives the fallbacks 1 and 0. The min keeps substr's start
  // inside an empty text.
  values.zoomWhole = DigitOr(zoomText.substr(0, 1), 1);
  values.zoomFraction = DigitOr(zoomText.substr(std::min<std::size_t>(1, zoomText.size())), 0);
  values.autoPoll = ReadBoolSetting(ini, Setting::AutoPoll);
  values.pollHours = ReadIntSetting(ini, Setting::PollHours);
  values.pollMinutes = ReadIntSetting(ini, Setting::PollMinutes);
  values.feedEngineNames = ini.ReadSection(kFeedEnginesSection);
  values.feedEngine = ReadSetting(ini, Setting::FeedEngineSelected, appFolder);
  values.tickerOnStartup = ReadBoolSetting(ini, Setting::TickerDisplayOnStartup);
  values.tickerOnMinimize = ReadBoolSetting(ini, Setting::TickerOnMinimize);
  values.tickerHours = ReadIntSetting(ini, Setting::TickerHours);
  values.tickerArticles = ReadIntSetting(ini, Setting::TickerArticles);
  values.advancedSetup = ReadBoolSetting(ini, Setting::AdvancedSetup);
  values.minimizeOnClose = ReadBoolSetting(ini, Setting::MinimizeClose);
  values.networkClient = ReadBoolSetting(ini, Setting::NetworkClient);
  values.responseTime = ReadIntSetting(ini, Setting::ResponseTime);
  values.newsFolder = ReadSetting(ini, Setting::NewsFolder, appFolder);
  values.proxyServer = ReadSetting(ini, Setting::ProxyServer, appFolder);
  values.proxyPort = ReadSetting(ini, Setting::ProxyPort, appFolder);
  values.tabLocation = ReadIntSetting(ini, Setting::TabLocation);
  values.podView = ReadIntSetting(ini, Setting::PodView);
  values.podFolder = ReadSetting(ini, Setting::PodFolder, appFolder);
  // The error_code overload reports a failure instead of throwing, and a failure counts as no
  // file, leaving podTypes as SetupDialogValues starts it.
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::path(values.podFolder) / kPodTypeFileName, error))
    values.podTypes = LoadPodTypes(values.podFolder);
  return values;
}

void SaveSetupDialog(const SetupDialogValues& values, const std::filesystem::path& appFolder) {
  TIniFile ini(SettingsFileName(appFolder));
  // The reverse of the load: whole part 1 and fraction 5 are written as "15".
  WriteSetting(ini, Setting::Zoom, std::to_string(values.zoomWhole) + std::to_string(values.zoomFraction));
  WriteBoolSetting(ini, Setting::NoPop, values.noPop);
  WriteBoolSetting(ini, Setting::Multiple, values.multipleTabs);
  WriteBoolSetting(ini, Setting::PollOnStartup, values.pollOnStartup);
  WriteBoolSetting(ini, Setting::AutoPoll, values.autoPoll);
  WriteIntSetting(ini, Setting::PollHours, values.pollHours);
  WriteIntSetting(ini, Setting::PollMinutes, values.pollMinutes);
  WriteSetting(ini, Setting::FeedEngineSelected, values.feedEngine);
  WriteBoolSetting(ini, Setting::MinimizeClose, values.minimizeOnClose);
  WriteBoolSetting(ini, Setting::TickerOnMinimize, values.tickerOnMinimize);
  WriteBoolSetting(ini, Setting::NetworkClient, values.networkClient);
  WriteIntSetting(ini, Setting::ResponseTime, values.responseTime);
  WriteSetting(ini, Setting::NewsFolder, values.newsFolder);
  WriteSetting(ini, Setting::PodFolder, values.podFolder);
  WriteIntSetting(ini, Setting::PodView, values.podView);
  WriteSetting(ini, Setting::ProxyServer, values.proxyServer);
  WriteSetting(ini, Setting::ProxyPort, values.proxyPort);
  WriteIntSetting(ini, Setting::TabLocation, values.tabLocation);
  WriteIntSetting(ini, Setting::TickerHours, values.tickerHours);
  WriteIntSetting(ini, Setting::TickerArticles, values.tickerArticles);
  WriteBoolSetting(ini, Setting::TickerDisplayOnStartup, values.tickerOnStartup);
  // All the writes reach the file together here, and only if at least one changed a value.
  ini.UpdateFile();
  // The list belongs to the folder being saved, so a changed pod folder takes it along.
  std::filesystem::path podFolder(values.podFolder);
  // Creates only the last folder level and leaves an existing folder as it is; a failure throws
  // filesystem_error before the list is saved.
  std::filesystem::create_directory(podFolder);
  SavePodTypes(podFolder, values.podTypes);
}

// Accepts an extension that starts with its dot and is at most kMaxPodTypeLength characters,
// lowered: ".MP3" gives ".mp3", while "mp3" and ".mpeg4" give none.
std::optional<std::string> PodTypeToAdd(std::string_view typed) {
  if (typed.empty() || typed.front() != '.' || typed.size() > kMaxPodTypeLength) return std::nullopt;
  return platform::LowerCase(typed);
}

}  // namespace wendrel::app
