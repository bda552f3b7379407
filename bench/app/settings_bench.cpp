// UpdateSetup's reads of the settings file: our TIniFile and QSettings reading the same keys of the
// same file, each opening the file afresh per pass as the reader does (both skip parsing a file that
// has not changed since they last read it). The Ratio benchmark runs both in one loop and reports
// ours over QSettings'.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <chrono>
#include <filesystem>
#include <string>

#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/settings/setup_values.h"
#include "app/store/file_replace.h"

namespace wendrel::app {
namespace {

// A settings file as a reader's looks after some use: every section, the dialog's keys, the engines.
// Its folder goes when the run ends.
struct BenchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("wendrel-settings-bench-" + std::to_string(::getpid()));
  BenchFolder() { std::filesystem::create_directories(path); }
  ~BenchFolder() { std::filesystem::remove_all(path); }
};

const std::filesystem::path& SettingsFile() {
  static const BenchFolder benchFolder;
  static const std::filesystem::path file = [] {
    const std::filesystem::path& folder = benchFolder.path;
    std::string text =
        "[Form]\nMax=0\nWidth=1024\nHeight=768\nTop=40\nLeft=60\nNavWidth=185\nFeedHeight=320\nTopicHeight=320\n"
        "[Application]\nHandle=12345\nsourcefile=/home/user/wendrel/wendrel.xml\nMinimizeClose=0\n"
        "TickerOnMinimize=1\nNetworkClient=0\nTabLocation=0\nResponseTime=30\nNewsFolder=/home/user/wendrel/Sites\n"
        "LastPolled=12/12/2026 10:00:00\nPodFolder=/home/user/wendrel/podfiles\nPodView=2\nProxyServer=\n"
        "ProxyPort=\n[Browser]\nZoom=12\nNoPop=1\nMultiple=1\n[Ticker]\nHours=5\nArticles=10\nDisplayOnStartup=0\n"
        "Top=1050\nLeft=0\nWidth=1920\n[Articles]\nOnStartup=1\nAuto=1\nPollHours=1\nPollMinutes=30\n"
        "[FeedEngine]\nSelected=Rssfeeds\n[FeedEngines]\n";
    for (const SettingKey& key : kSettingKeys)
      if (key.section == kFeedEnginesSection) text += std::string(key.key) + "=" + std::string(key.startUpText) + "\n";
    ReplaceFile(folder / "wendrel.ini", text);
    return folder / "wendrel.ini";
  }();
  return file;
}

int OursOnce() {
  SetupValues values = ReadSetupValues(TIniFile(SettingsFile()), SettingsFile().parent_path());
  return values.PollIntervalMs + static_cast<int>(values.FeedEngineTemplate.size());
}

// The same keys, in the same order, through QSettings.
int TheirsOnce() {
  QSettings ini(QString::fromStdString(SettingsFile().string()), QSettings::IniFormat);
  auto text = [&ini](const char* key, const char* fallback) { return ini.value(key, fallback).toString(); };
  auto number = [&ini](const char* key, int fallback) { return ini.value(key, fallback).toInt(); };
  QString zoom = text("Browser/Zoom", "10");
  bool noPop = number("Browser/NoPop", 1) != 0;
  bool multiple = number("Browser/Multiple", 0) != 0;
  int hours = number("Ticker/Hours", 5) + number("Ticker/Articles", 10) + number("Ticker/DisplayOnStartup", 0);
  bool onStartup = number("Articles/OnStartup", 0) != 0;
  bool autoPoll = number("Articles/Auto", 1) != 0;
  int interval = number("Articles/PollHours", 1) * 3600000 + number("Articles/PollMinutes", 0) * 60000;
  QString selected = text("FeedEngine/Selected", "Syndic8");
  QString engine = ini.value("FeedEngines/" + selected, "").toString();
  int flags = number("Application/MinimizeClose", 0) + number("Application/TickerOnMinimize", 0) +
              number("Application/NetworkClient", 0) + number("Application/TabLocation", 0) +
              number("Application/ResponseTime", 30) * 1000 + number("Application/PodView", 0);
  QString folders =
      text("Application/NewsFolder", "") + text("Application/LastPolled", "") + text("Application/PodFolder", "");
  return (autoPoll ? interval : 0) + static_cast<int>(engine.size()) + hours + flags + noPop + multiple + onStartup +
         static_cast<int>(zoom.size() + folders.size());
}

void UpdateSetupReadsWendrel(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OursOnce());
}
BENCHMARK(UpdateSetupReadsWendrel)->Unit(benchmark::kMicrosecond);

void UpdateSetupReadsQSettings(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TheirsOnce());
}
BENCHMARK(UpdateSetupReadsQSettings)->Unit(benchmark::kMicrosecond);

void UpdateSetupReadsRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(OursOnce());
    auto middle = Clock::now();
    benchmark::DoNotOptimize(TheirsOnce());
    theirs += Clock::now() - middle;
    ours += middle - start;
  }
  state.counters["wendrel_over_qsettings"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
}
BENCHMARK(UpdateSetupReadsRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wendrel::app
