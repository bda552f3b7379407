/*
 * Turns the settings file into the values the running program applies, and prepares the folders
 * those values name. ReadSetupValues reads every key and derives the timer intervals, zoom factor
 * and poll caption from them. UpdateSetup then loads the pod folder's enclosure types and readies
 * the news folder, each step in its own try block, so a failure is recorded in problems and the
 * next step still runs. LoadPodTypes and SavePodTypes share podtype.dat, which holds one
 * lower-case type per line.
 */
#include "app/settings/setup_values.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "app/feed/earlier_headline_sheets.h"
#include "app/feed/style_sheets.h"
#include "app/feed/text_filters.h"
#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/store/file_replace.h"
#include "platform/text_kit.h"

namespace wendrel::app {

namespace {

constexpr std::int64_t kMsPerHour = 3600000;
constexpr std::int64_t kMsPerMinute = 60000;
constexpr std::int64_t kMsPerSecond = 1000;

// The dialog's two zoom digits give at most 9.9.
constexpr double kMaxZoomFactor = 9.9;

// A timer interval; the settings it comes from are clamped to their ranges, which keeps it within int.
int IntervalMs(std::int64_t ms) {
  // Negative values become 0 and anything past the int maximum becomes that maximum, so the
  // narrowing cast never wraps.
  return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

// seconds is widened to 64 bits by kMsPerSecond before the multiply; 30 seconds gives 30000.
int ResponseTimeMsOf(int seconds) { return IntervalMs(seconds * kMsPerSecond); }

// Both products are taken in 64 bits; 1 hour 30 minutes gives 3600000 + 1800000 = 5400000.
int PollIntervalMsOf(int hours, int minutes) { return IntervalMs(hours * kMsPerHour + minutes * kMsPerMinute); }

double ZoomFactorOf(std::string_view zoom) {
  // An unset Zoom means no zoom.
  if (zoom.empty()) return 1.0;
  // Puts the point after the first character: "25" becomes "2.5".
  std::string number = std::string(zoom.substr(0, 1)) + "." + std::string(zoom.substr(1));
  double factor = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), factor);
  // from_chars ignores the locale, and text that is only partly a number, such as "1.5x", is
  // rejected as a whole rather than read up to the bad character.
  if (error != std::errc() || end != number.data() + number.size()) return 1.0;
  return std::clamp(factor, 0.0, kMaxZoomFactor);
}

SetupValues ReadSetupValues(const TIniFile& ini, const std::filesystem::path& appFolder) {
  SetupValues values;
  values.zoom = ReadSetting(ini, Setting::Zoom, appFolder);
  values.NoPop = ReadBoolSetting(ini, Setting::NoPop);
  values.MultipleTabs = ReadBoolSetting(ini, Setting::Multiple);
  values.TickerHours = ReadIntSetting(ini, Setting::TickerHours);
  values.TickerArticles = ReadIntSetting(ini, Setting::TickerArticles);
  values.TickerOnStartup = ReadBoolSetting(ini, Setting::TickerDisplayOnStartup);
  values.PollOnStartup = ReadBoolSetting(ini, Setting::PollOnStartup);
  values.AutoPoll = ReadBoolSetting(ini, Setting::AutoPoll);
  values.PollHours = ReadIntSetting(ini, Setting::PollHours);
  values.PollMinutes = ReadIntSetting(ini, Setting::PollMinutes);
  values.FeedEngineSelected = ReadSetting(ini, Setting::FeedEngineSelected, appFolder);
  // The template is the value stored under the selected engine's own name in the feed engines
  // section; an engine without an entry gets "".
  values.FeedEngineTemplate = ini.ReadString(kFeedEnginesSection, values.FeedEngineSelected, "");
  values.MinimizeOnClose = ReadBoolSetting(ini, Setting::MinimizeClose);
  values.TickerOnMinimize = ReadBoolSetting(ini, Setting::TickerOnMinimize);
  values.NetworkClientMode = ReadBoolSetting(ini, Setting::NetworkClient);
  values.TabLocation = ReadIntSetting(ini, Setting::TabLocation);
  values.ResponseTimeMs = ResponseTimeMsOf(ReadIntSetting(ini, Setting::ResponseTime));
  values.NewsFolder = ReadSetting(ini, Setting::NewsFolder, appFolder);
  values.LastPolled = ReadSetting(ini, Setting::LastPolled, appFolder);
  values.PodFolder = ReadSetting(ini, Setting::PodFolder, appFolder);
  values.PodView = ReadIntSetting(ini, Setting::PodView);

  values.PolledCaption = values.LastPolled.empty() ? "" : "[ Last Polled on " + values.LastPolled + " ]";
  // 0 when polling is off; otherwise hours and minutes combined, clamped to int.
  values.PollIntervalMs = values.AutoPoll ? PollIntervalMsOf(values.PollHours, values.PollMinutes) : 0;
  values.ZoomFactor = ZoomFactorOf(values.zoom);
  values.CrawlTimeoutMs = values.ResponseTimeMs;
  // Polling on start-up makes the crawl timer first fire after kPollOnStartupDelayMs (2000 ms)
  // instead of a full poll interval; with both options off this is 0.
  values.CrawlIntervalMs = values.PollOnStartup ? kPollOnStartupDelayMs : values.PollIntervalMs;
  return values;
}

std::vector<std::string> LoadPodTypes(const std::filesystem::path& podFolder) {
  std::filesystem::path typesFile = podFolder / kPodTypeFileName;
  if (std::filesystem::exists(typesFile)) {
    std::vector<std::string> types;
    const std::string text = ReadFileBytes(typesFile);
    // Empty lines are skipped and each type is lower-cased, as the list keeps them.
    for (std::string_view line : TextLines(text))
      if (!line.empty()) types.push_back(platform::LowerCase(line));
    return types;
  }
  // Only the last level is made; a missing parent makes create_directory throw, which UpdateSetup
  // records as a problem.
  std::filesystem::create_directory(podFolder);
  std::vector<std::string> types(std::begin(kDefaultPodTypes), std::end(kDefaultPodTypes));
  SavePodTypes(podFolder, types);
  return types;
}

void SavePodTypes(const std::filesystem::path& podFolder, const std::vector<std::string>& podTypes) {
  std::string text;
  // Every type, the last included, ends in \r\n, and is lower-cased here even if the caller passed
  // mixed case.
  for (const std::string& type : podTypes) text += platform::LowerCase(type) + "\r\n";
  ReplaceFile(podFolder / kPodTypeFileName, text);
}

namespace {

// Whether the news folder's headlines.xsl is one an earlier version wrote and nobody changed since. One that
// cannot be read is taken as the user's: it stays as it is, and the page says why it cannot be shown.
bool HoldsEarlierHeadlineSheet(const std::filesystem::path& sheet) {
  try {
    return IsEarlierHeadlineSheet(ReadFileBytes(sheet));
  } catch (const StoreError&) {
    // A sheet that cannot be read is treated as the user's own, so it is not overwritten.
    return false;
  }
}

}  // namespace

void PrepareNewsFolder(const std::filesystem::path& newsFolder, const std::filesystem::path& programFolder) {
  const std::filesystem::path sheet = newsFolder / kHeadlineSheetFileName;
  // A missing sheet or an unchanged earlier one is replaced by the current headline sheet; any
  // other is left alone.
  if (!std::filesystem::exists(sheet) || HoldsEarlierHeadlineSheet(sheet))
    ReplaceFile(sheet, StyleSheetText(HeadlineSheet()));
  for (std::string_view image : kHeadlinePageImages) {
    // An image missing beside the program or already in the news folder is passed over.
    std::error_code ignored;
    // copy_options::none fails when the target exists, so an image already in the news folder is
    // kept; the error_code overload reports that, or a missing source, without throwing.
    std::filesystem::copy_file(programFolder / image, newsFolder / image, std::filesystem::copy_options::none, ignored);
  }
}

SetupValues UpdateSetup(const std::filesystem::path& appFolder, const std::filesystem::path& programFolder) {
  SetupValues values = ReadSetupValues(TIniFile(SettingsFileName(appFolder)), appFolder);
  try {
    values.PodTypes = LoadPodTypes(values.PodFolder);
  } catch (const std::exception& error) {
    // A pod folder that cannot be read or made still leaves the default types in the list.
    values.PodTypes.assign(std::begin(kDefaultPodTypes), std::end(kDefaultPodTypes));
    values.problems.push_back(error.what());
  }
  try {
    // Runs even when loading the pod types failed; its message is added after theirs.
    PrepareNewsFolder(values.NewsFolder, programFolder);
  } catch (const std::exception& error) {
    values.problems.push_back(error.what());
  }
  return values;
}

}  // namespace wendrel::app
