#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace wendrel::app {

class TIniFile;

enum class SettingType { Bool, Int, String };

// Where a key's value comes from when the file does not hold it.
enum class DefaultFrom {
  Text,       // defaultText as it stands
  AppFolder,  // the program folder joined with defaultText
  ScreenHeightLess30,
  ScreenWidth,
  None,  // no default: only ever written
};

struct SettingKey {
  std::string_view section;
  std::string_view key;
  SettingType type;
  DefaultFrom from;
  std::string_view defaultText;  // bool "1"/"0", int in decimal, or text
  std::string_view startUpText;  // written at start-up when the key is missing or empty; "" for none
};

// Every key of the settings file, in the order of kSettingKeys.
enum class Setting : std::size_t {
  FormMax,
  FormWidth,
  FormHeight,
  FormTop,
  FormLeft,
  FormNavWidth,
  FormFeedHeight,
  FormTopicHeight,
  Handle,
  SourceFile,
  TopicSourceFile,
  MinimizeClose,
  TickerOnMinimize,
  NetworkClient,
  TabLocation,
  ResponseTime,
  NewsFolder,
  LastPolled,
  PodFolder,
  PodView,
  ProxyServer,
  ProxyPort,
  AdvancedSetup,
  Zoom,
  NoPop,
  Multiple,
  TickerHours,
  TickerArticles,
  TickerDisplayOnStartup,
  TickerTop,
  TickerLeft,
  TickerWidth,
  PollOnStartup,
  AutoPoll,
  PollHours,
  PollMinutes,
  FeedEngineSelected,
  EngineSyndic8,
  EngineRssfeeds,
  EngineFeedster,
  EngineCompleterss,
  EngineSearch4rss,
  EngineFeed24,
  AddFormWidth,
  AddFormHeight,
  Count
};

inline constexpr std::string_view kFeedEnginesSection = "FeedEngines";

// clang-format off
inline constexpr std::array<SettingKey, static_cast<std::size_t>(Setting::Count)> kSettingKeys{{
    {"Form", "Max", SettingType::Bool, DefaultFrom::Text, "0", ""},
    {"Form", "Width", SettingType::Int, DefaultFrom::Text, "800", ""},
    {"Form", "Height", SettingType::Int, DefaultFrom::Text, "600", ""},
    // 0 read back centres the main window on the screen.
    {"Form", "Top", SettingType::Int, DefaultFrom::Text, "0", ""},
    {"Form", "Left", SettingType::Int, DefaultFrom::Text, "0", ""},
    {"Form", "NavWidth", SettingType::Int, DefaultFrom::Text, "185", ""},
    {"Form", "FeedHeight", SettingType::Int, DefaultFrom::Text, "320", ""},
    {"Form", "TopicHeight", SettingType::Int, DefaultFrom::Text, "320", ""},
    {"Application", "Handle", SettingType::Int, DefaultFrom::None, "", ""},
    {"Application", "sourcefile", SettingType::String, DefaultFrom::AppFolder, "wendrel.xml", ""},
    {"Application", "topicsourcefile", SettingType::String, DefaultFrom::AppFolder, "topics.xml", ""},
    {"Application", "MinimizeClose", SettingType::Bool, DefaultFrom::Text, "0", ""},
    {"Application", "TickerOnMinimize", SettingType::Bool, DefaultFrom::Text, "0", ""},
    {"Application", "NetworkClient", SettingType::Bool, DefaultFrom::Text, "0", ""},
    {"Application", "TabLocation", SettingType::Int, DefaultFrom::Text, "0", ""},
    {"Application", "ResponseTime", SettingType::Int, DefaultFrom::Text, "30", ""},
    {"Application", "NewsFolder", SettingType::String, DefaultFrom::AppFolder, "Sites", ""},
    {"Application", "LastPolled", SettingType::String, DefaultFrom::Text, "", ""},
    {"Application", "PodFolder", SettingType::String, DefaultFrom::AppFolder, "podfiles", ""},
    {"Application", "PodView", SettingType::Int, DefaultFrom::Text, "0", ""},
    {"Application", "ProxyServer", SettingType::String, DefaultFrom::Text, "", ""},
    {"Application", "ProxyPort", SettingType::String, DefaultFrom::Text, "", ""},
    {"Application", "AdvancedSetup", SettingType::Bool, DefaultFrom::Text, "1", ""},
    // Two or more digits: the first is the whole part, the rest the fraction ("15" is 1.5).
    {"Browser", "Zoom", SettingType::String, DefaultFrom::Text, "10", ""},
    {"Browser", "NoPop", SettingType::Bool, DefaultFrom::Text, "1", ""},
    {"Browser", "Multiple", SettingType::Bool, DefaultFrom::Text, "0", ""},
    {"Ticker", "Hours", SettingType::Int, DefaultFrom::Text, "5", ""},
    {"Ticker", "Articles", SettingType::Int, DefaultFrom::Text, "10", ""},
    {"Ticker", "DisplayOnStartup", SettingType::Bool, DefaultFrom::Text, "0", ""},
    {"Ticker", "Top", SettingType::Int, DefaultFrom::ScreenHeightLess30, "", ""},
    {"Ticker", "Left", SettingType::Int, DefaultFrom::Text, "0", ""},
    {"Ticker", "Width", SettingType::Int, DefaultFrom::ScreenWidth, "", ""},
    {"Articles", "OnStartup", SettingType::Bool, DefaultFrom::Text, "0", ""},
    {"Articles", "Auto", SettingType::Bool, DefaultFrom::Text, "1", ""},
    {"Articles", "PollHours", SettingType::Int, DefaultFrom::Text, "1", ""},
    {"Articles", "PollMinutes", SettingType::Int, DefaultFrom::Text, "0", ""},
    {"FeedEngine", "Selected", SettingType::String, DefaultFrom::Text, "Syndic8", "Rssfeeds"},
    // Search URL templates; "|||" marks where the search words go.
    {kFeedEnginesSection, "Syndic8", SettingType::String, DefaultFrom::Text, "",
     "http://www.syndic8.com/feedlist.php?ShowMatch=|||"},
    {kFeedEnginesSection, "Rssfeeds", SettingType::String, DefaultFrom::Text, "",
     "http://www.rssfeeds.com/search.php?type=RSS&p=|||"},
    {kFeedEnginesSection, "Feedster", SettingType::String, DefaultFrom::Text, "",
     "http://www.feedster.com/search.php?q=|||&content=full&type=rss&limit=20&db=feeds"},
    {kFeedEnginesSection, "Completerss", SettingType::String, DefaultFrom::Text, "",
     "http://www.completerss.com/FeedResults.aspx?q=|||"},
    {kFeedEnginesSection, "Search4rss", SettingType::String, DefaultFrom::Text, "",
     "http://www.search4rss.com/search.php?keyword=|||"},
    {kFeedEnginesSection, "Feed24", SettingType::String, DefaultFrom::Text, "", "http://www.feed24.com/?start=0&q=|||"},
    {"AddForm", "Width", SettingType::Int, DefaultFrom::Text, "265", ""},
    {"AddForm", "Height", SettingType::Int, DefaultFrom::Text, "180", ""},
}};
// clang-format on

constexpr const SettingKey& KeyOf(Setting setting) { return kSettingKeys[static_cast<std::size_t>(setting)]; }

// The values the setup dialog can give a key, and for window places and sizes what any screen can
// show; a value read outside them is taken as the nearest bound, so that no hand-edited number can
// switch a timer off or overflow the times and sizes made from it.
struct SettingRange {
  Setting setting;
  int min;
  int max;
};

inline constexpr int kMaxPixels = 1 << 20;

inline constexpr SettingRange kSettingRanges[] = {
    {Setting::TabLocation, 0, 1},     // two radio items
    {Setting::ResponseTime, 2, 240},  // seconds
    {Setting::PodView, 0, 2},         // three radio items
    {Setting::TickerHours, 2, 25},
    {Setting::TickerArticles, 4, 50},
    {Setting::PollHours, 0, 24},
    {Setting::PollMinutes, 0, 50},
    {Setting::FormWidth, 0, kMaxPixels},
    {Setting::FormHeight, 0, kMaxPixels},
    {Setting::FormTop, -kMaxPixels, kMaxPixels},
    {Setting::FormLeft, -kMaxPixels, kMaxPixels},
    {Setting::FormNavWidth, 0, kMaxPixels},
    {Setting::FormFeedHeight, 0, kMaxPixels},
    {Setting::FormTopicHeight, 0, kMaxPixels},
    {Setting::TickerTop, -kMaxPixels, kMaxPixels},
    {Setting::TickerLeft, -kMaxPixels, kMaxPixels},
    {Setting::TickerWidth, 0, kMaxPixels},
    {Setting::AddFormWidth, 0, kMaxPixels},
    {Setting::AddFormHeight, 0, kMaxPixels},
};

// The screen a default may depend on (the ticker window's place).
struct ScreenSize {
  int width = 0;
  int height = 0;
};

// A key's value, or its default when the file does not hold it; an int key whose text is not a number
// also reads as its default, and one outside its kSettingRanges entry as the nearest bound.
std::string ReadSetting(const TIniFile& ini, Setting setting, const std::filesystem::path& appFolder);
int ReadIntSetting(const TIniFile& ini, Setting setting, ScreenSize screen = {});
bool ReadBoolSetting(const TIniFile& ini, Setting setting);

void WriteSetting(TIniFile& ini, Setting setting, std::string_view value);
void WriteIntSetting(TIniFile& ini, Setting setting, int value);
void WriteBoolSetting(TIniFile& ini, Setting setting, bool value);

}  // namespace wendrel::app
