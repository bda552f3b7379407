#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/poll/poll_events.h"
#include "platform/message_loop.h"

namespace wendrel::app::testing {

// Records what the poll tells the window, with the time of each call.
class RecordingEvents : public PollEvents {
 public:
  using Clock = std::chrono::steady_clock;

  void OnCycleStarted() override { started.push_back(Clock::now()); }
  void OnFeedProgress(const std::string&, int done, int total) override { progress.emplace_back(done, total); }
  void OnCycleEnded(const CycleResult& result) override {
    ended.push_back(result);
    endedAt.push_back(Clock::now());
  }
  void OnShowFile(const std::filesystem::path& file) override {
    shown.push_back(file);
    shownAt.push_back(Clock::now());
  }
  void OnDirectFetchFailed(const FeedOutcome& outcome) override { directFailures.push_back(outcome); }
  void OnNetworkClientReload() override { ++networkReloads; }
  void OnTickerItems(const std::vector<TickerItem>& items) override { tickerItems.push_back(items); }
  void OnTopicAlerts(const TopicAlerts& alerts) override { topicAlerts.push_back(alerts.hintLines()); }
  void OnDownloadStarted(const std::string& url, const std::filesystem::path&) override { downloads.push_back(url); }
  void OnDownloadProgress(long long received, long long total) override {
    lastProgress = {received, total};
    if (onDownloadProgress) onDownloadProgress();
  }
  void OnDownloadEnded(const DownloadOutcome& outcome) override { downloadsEnded.push_back(outcome); }
  bool OpenUrl(const std::string& url) override {
    opened.push_back(url);
    return hasPlayer;
  }

  std::vector<Clock::time_point> started;
  std::vector<std::pair<int, int>> progress;
  std::vector<CycleResult> ended;
  std::vector<Clock::time_point> endedAt;
  std::vector<std::filesystem::path> shown;
  std::vector<Clock::time_point> shownAt;
  std::vector<FeedOutcome> directFailures;
  int networkReloads = 0;
  std::vector<std::vector<TickerItem>> tickerItems;
  std::vector<std::vector<std::string>> topicAlerts;
  std::vector<std::string> downloads;
  std::pair<long long, long long> lastProgress{0, 0};
  std::function<void()> onDownloadProgress;
  std::vector<DownloadOutcome> downloadsEnded;
  std::vector<std::string> opened;
  bool hasPlayer = true;  // what OpenUrl answers: a program took the enclosure
};

// Pumps the loop until done() holds or the time is up; answers done(). The default bound only ends a test
// that fails, so it leaves a loaded machine room.
inline bool PumpUntil(platform::MessageLoop& loop, const std::function<bool()>& done, int timeoutMs = 30000,
                      const std::function<void()>& eachRound = {}) {
  auto deadline = platform::Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && platform::Clock::now() < deadline) {
    loop.waitForWork(std::min(deadline, platform::Clock::now() + std::chrono::milliseconds(10)));
    loop.processMessages();
    if (eachRound) eachRound();
  }
  return done();
}

inline void PumpFor(platform::MessageLoop& loop, int ms) {
  PumpUntil(
      loop, [] { return false; }, ms);
}

// An HTTP/1.0 answer with a status, the body's length and extra header lines (each ending CR LF).
inline std::string Answer(std::string_view status, std::string_view body, std::string_view extraHeaders = "") {
  return "HTTP/1.0 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         std::string(extraHeaders) + "\r\n" + std::string(body);
}

}  // namespace wendrel::app::testing
