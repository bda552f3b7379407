#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/store/ticker_lines.h"

namespace wendrel::app {

// What the settings give the poll (handed over by UpdateSetup); intervals of 0 switch a timer off.
struct PollSettings {
  std::filesystem::path newsFolder;
  int pollIntervalMs = 1800000;  // the automatic poll; 0: none
  int responseTimeMs = 5000;     // a request without a byte for this long is given up
  TickerSettings ticker;
  bool networkClientMode = false;
  // Enclosures: accepted file extensions (lower case, with the dot), where they are saved, and
  // 0 play only, 1 save only, 2 play and save.
  std::vector<std::string> podTypes;
  std::filesystem::path podFolder;
  int podView = 0;
};

// The timers' fixed intervals, which tests shorten.
struct PollTimings {
  std::chrono::milliseconds browsingHold{240000};  // ActiveTimer: polling waits while the user browses
  std::chrono::milliseconds putOff{120000};        // an automatic poll put off by browsing comes back after
  std::chrono::milliseconds newTicker{2000};       // NewTickerTimer
  std::chrono::milliseconds sweep{1000};           // CrawlTimeout: how often requests are checked for time-outs
  std::chrono::milliseconds progress{100};         // at most one progress report per interval
};

}  // namespace wendrel::app
