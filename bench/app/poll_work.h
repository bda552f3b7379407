// What the poll benchmarks share: feeds of a chosen size from a loopback server, and a poll cycle over a
// feed list that names them, in a folder of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/feed/clock.h"
#include "app/feed/feed_dates.h"
#include "app/poll/poll_cycle.h"
#include "bench/app/counting_poll_events.h"
#include "bench/support/fetch_comparison.h"

namespace wendrel::bench {

// The RSS feed of the given feed number, of about bodyBytes: items of a few hundred bytes each, their titles,
// links and texts the feed's own.
std::string FeedBody(int feed, std::size_t bodyBytes = kBodyBytes);

// The answers of so many feeds, each with its own body of bodyBytes(feed).
std::vector<std::string> FeedAnswers(int feeds, const std::function<std::size_t(int feed)>& bodyBytes);

// A feed list of the server's first feeds, a news folder and a poll cycle in a folder of their own. stale is
// every feed's stale attribute: "0" replaces the stored file at every poll, a number of days merges into it.
class PollWork {
 public:
  PollWork(const LocalServer& server, int feeds, CountingPollEvents& events, std::string_view stale = "0");
  ~PollWork();
  PollWork(const PollWork&) = delete;
  PollWork& operator=(const PollWork&) = delete;

  struct Timing {
    double lastBody = 0;             // seconds until the last body arrived
    double whole = 0;                // seconds until the cycle ended
    std::vector<double> dispatches;  // each processMessages, in seconds
  };

  // One poll, pumped as the GUI would: wait for the loop's descriptor, then processMessages.
  Timing Poll();

 private:
  std::filesystem::path folder_;
  app::SystemClock clock_;
  app::SystemTimeZone zone_;
  app::FeedDates dates_{clock_, zone_};
  app::ListSlot feedList_;
  app::ListSlot topicList_;
  CountingPollEvents& events_;
  app::PollCycle cycle_;
};

}  // namespace wendrel::bench
