/*
 * Listens to polling and ignores every event it is sent except the end of a cycle. There it counts
 * the cycle, and each feed in the result whose status is not Stored. OpenUrl reports success
 * without opening anything.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/poll/poll_events.h"

namespace wendrel::bench {

// Poll events a benchmark does not watch, with the cycles that ended and the feeds that failed counted.
class CountingPollEvents : public app::PollEvents {
 public:
  void OnCycleStarted() override {}
  void OnFeedProgress(const std::string&, int, int) override {}
  void OnCycleEnded(const app::CycleResult& result) override {
    ++ended;
    // A feed counts as failed for any status other than Stored. The comparison adds 0 or 1, so a
    // cycle of five feeds with two not stored adds 2.
    for (const app::FeedOutcome& feed : result.feeds) failed += feed.status != app::FeedStatus::Stored;
  }
  void OnShowFile(const std::filesystem::path&) override {}
  void OnDirectFetchFailed(const app::FeedOutcome&) override {}
  void OnNetworkClientReload() override {}
  void OnTickerItems(const std::vector<app::TickerItem>&) override {}
  void OnTopicAlerts(const app::TopicAlerts&) override {}
  void OnDownloadStarted(const std::string&, const std::filesystem::path&) override {}
  void OnDownloadProgress(long long, long long) override {}
  void OnDownloadEnded(const app::DownloadOutcome&) override {}
  bool OpenUrl(const std::string&) override { return true; }

  // Both counters accumulate across every cycle the benchmark runs. Nothing in this class resets
  // them.
  int ended = 0;
  int failed = 0;
};

}  // namespace wendrel::bench
