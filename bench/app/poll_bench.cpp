// A whole poll of 1,000 feeds, each with a body of its own, from a forked loopback server, with the loop
// thread's longest handling; beside it the same URLs fetched alone, 32 at a
// time, by our feed fetches and by curl. The loop thread while 64 large bodies arrive at once; and one large
// enclosure beside curl -o. Reported as counters and ratios (ours / curl); curl's times include starting its
// one process.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/feed/clock.h"
#include "app/feed/style_sheets.h"
#include "app/poll/enclosure_download.h"
#include "app/poll/feed_fetch.h"
#include "app/poll/feed_store_job.h"
#include "app/poll/poll_cycle.h"
#include "bench/app/counting_poll_events.h"
#include "bench/app/poll_work.h"
#include "bench/support/fetch_comparison.h"
#include "bench/support/memory_in_use.h"

namespace {

using namespace wendrel;
using namespace wendrel::bench;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kFeeds = 1000;
constexpr long long kEnclosureBytes = 500LL << 20;

class QuietEvents : public CountingPollEvents {
 public:
  void OnDownloadProgress(long long, long long) override {
    if (++progress % 256 == 0) peakResident = std::max(peakResident, ResidentBytes());
  }
  void OnDownloadEnded(const app::DownloadOutcome& outcome) override {
    ++downloads;
    saved = outcome.saved;
  }

  long progress = 0;
  std::size_t peakResident = 0;
  int downloads = 0;
  bool saved = false;
};

// CPU seconds of this thread (CLOCK_THREAD_CPUTIME_ID) or of every thread of the process.
double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// Fetches count URLs by the poll's own fetch (without storing the bodies), at most parallel at a time, pumped
// as the GUI would; the wall time, and failed counts the fetches that did not end ready to store.
Cost FetchWithFeedFetch(const UrlOf& url, int count, int parallel) {
  auto& loop = platform::MessageLoop::current();
  Cost cost;
  int started = 0;
  int finished = 0;
  std::vector<std::unique_ptr<app::FeedFetch>> fetches;
  std::function<void()> startNext = [&] {
    const int index = started++;
    fetches.push_back(std::make_unique<app::FeedFetch>(loop, index, url(index), [&](app::FeedFetch& fetch) {
      ++finished;
      if (fetch.outcome().status != app::FeedStatus::Stored) ++cost.failed;
      benchmark::DoNotOptimize(fetch.takeBody());
      if (started < count) startNext();
    }));
    fetches.back()->Start();
  };
  const auto start = Steady::now();
  while (started < std::min(parallel, count)) startNext();
  while (finished < count) {
    loop.waitForWork(Steady::now() + std::chrono::milliseconds(50));
    loop.processMessages();
  }
  cost.wall = std::chrono::duration<double>(Steady::now() - start).count();
  return cost;
}

// The poll, then the same fetches alone by ours and by curl. fetch_ratio compares the fetches alone;
// store_added_ms is what the parse and store of the bodies add to the poll's wall time beyond our fetches
// (they run on the pool's workers while later bodies arrive); BM_StoreJobOfOneFeed gives one feed's store.
void BM_PollThousandFeeds(benchmark::State& state) {
  LocalServer server(FeedAnswers(kFeeds, [](int) { return kBodyBytes; }));
  CountingPollEvents events;
  PollWork work(server, kFeeds, events);
  for (auto _ : state) {
    PollWork::Timing ours = work.Poll();
    Cost fetch = FetchWithFeedFetch(server.Urls(), kFeeds, app::kMaxParallelFetches);
    Cost curl = fetchWithCurl(server.Urls(), kFeeds, "-s --http1.0 --parallel --parallel-max 32");
    if (events.failed != 0 || fetch.failed != 0 || curl.failed != 0) state.SkipWithError("a fetch failed");
    state.SetIterationTime(ours.whole);
    state.counters["last_body_ms"] = ours.lastBody * 1e3;
    state.counters["cycle_ms"] = ours.whole * 1e3;
    state.counters["fetch_ms"] = fetch.wall * 1e3;
    state.counters["curl_ms"] = curl.wall * 1e3;
    state.counters["fetch_ratio"] = curl.wall > 0 ? fetch.wall / curl.wall : 0;
    state.counters["store_added_ms"] = (ours.whole - fetch.wall) * 1e3;
    state.counters["longest_dispatch_ms"] = Percentile(ours.dispatches, 1.0) * 1e3;
    state.counters["p99_dispatch_ms"] = Percentile(ours.dispatches, 0.99) * 1e3;
  }
}
BENCHMARK(BM_PollThousandFeeds)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same 1,000 feeds polled twice into a news folder of their own: the first poll stores every feed anew, the
// second stores each again over its stored file. Wall and CPU time (every thread of this process) of each poll.
void BM_FirstAndSecondPoll(benchmark::State& state) {
  LocalServer server(FeedAnswers(kFeeds, [](int) { return kBodyBytes; }));
  for (auto _ : state) {
    CountingPollEvents events;
    PollWork work(server, kFeeds, events);
    const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double first = work.Poll().whole;
    const double cpuBetween = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double second = work.Poll().whole;
    const double cpuAfter = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    if (events.failed != 0) state.SkipWithError("a feed failed");
    state.SetIterationTime(first + second);
    state.counters["first_ms"] = first * 1e3;
    state.counters["second_ms"] = second * 1e3;
    state.counters["first_cpu_ms"] = (cpuBetween - cpuBefore) * 1e3;
    state.counters["second_cpu_ms"] = (cpuAfter - cpuBetween) * 1e3;
  }
}
BENCHMARK(BM_FirstAndSecondPoll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One feed's store job alone (normalise, parse, sheet, sanitise, write) on this thread: the work each
// worker repeats for every feed of a poll.
void BM_StoreJobOfOneFeed(benchmark::State& state) {
  const std::string body = FeedBody(0);
  const fs::path folder = fs::temp_directory_path() / ("wendrel-store-job-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  app::SystemClock clock;
  app::SystemTimeZone zone;
  app::FeedDates dates(clock, zone);
  app::NormaliseSheet();
  for (auto _ : state) {
    app::StoreJob job;
    job.body = body;
    job.articleFile = folder / "feed.xml";
    job.normalise.feedAddress = "http://127.0.0.1/feed.xml";
    if (app::RunStoreJob(std::move(job), dates, app::RealDisk()).status != app::FeedStatus::Stored)
      state.SkipWithError("the feed was not stored");
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_StoreJobOfOneFeed)->Unit(benchmark::kMillisecond);

// 64 feeds of 16 MiB each, all arriving at once, fetched as a poll fetches them (without storing them): the
// loop thread's longest handling while they stream in, pumped as the GUI would.
void BM_LoopWhileLargeBodiesArrive(benchmark::State& state) {
  constexpr int kLargeFeeds = 64;
  const std::string answer =
      "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(app::kMaxFeedBytes) +
      "\r\n\r\n" + std::string(static_cast<std::size_t>(app::kMaxFeedBytes), 'x');
  LocalServer server(answer, LocalServer::Serving::AllAtOnce);
  auto& loop = platform::MessageLoop::current();
  for (auto _ : state) {
    int finished = 0;
    int failed = 0;
    std::vector<std::unique_ptr<app::FeedFetch>> fetches;
    // The store pool's workers let go of the bodies; here they go once all have come.
    std::vector<std::string> bodies;
    for (int i = 0; i < kLargeFeeds; ++i) {
      fetches.push_back(std::make_unique<app::FeedFetch>(loop, i, server.Url(i), [&](app::FeedFetch& fetch) {
        ++finished;
        failed += fetch.outcome().status != app::FeedStatus::Stored;
        bodies.push_back(fetch.takeBody());
      }));
      fetches.back()->Start();
    }
    std::vector<double> dispatches;
    std::vector<double> dispatchCpu;  // the loop thread's own time in each: the wall time less being preempted
    const auto start = Steady::now();
    while (finished < kLargeFeeds) {
      loop.waitForWork(Steady::now() + std::chrono::milliseconds(50));
      const auto before = Steady::now();
      const double cpuBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      loop.processMessages();
      dispatchCpu.push_back(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore);
      dispatches.push_back(std::chrono::duration<double>(Steady::now() - before).count());
    }
    const double whole = std::chrono::duration<double>(Steady::now() - start).count();
    if (failed != 0) state.SkipWithError("a fetch failed");
    state.SetIterationTime(whole);
    state.counters["longest_dispatch_ms"] = Percentile(dispatches, 1.0) * 1e3;
    state.counters["p99_dispatch_ms"] = Percentile(dispatches, 0.99) * 1e3;
    state.counters["longest_dispatch_cpu_ms"] = Percentile(dispatchCpu, 1.0) * 1e3;
    state.counters["all_bodies_ms"] = whole * 1e3;
  }
}
BENCHMARK(BM_LoopWhileLargeBodiesArrive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A forked server that streams one large enclosure, made block by block so that it holds little.
class EnclosureServer {
 public:
  EnclosureServer() {
    listener_ = listenOnLoopback(port_);
    pid_ = fork();
    if (pid_ == 0) Serve();
    close(listener_);
  }
  ~EnclosureServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/episode.mp3"; }

 private:
  [[noreturn]] void Serve() {
    const std::string block(1 << 20, 'e');
    const std::string header =
        "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + std::to_string(kEnclosureBytes) +
        "\r\n\r\n";
    for (;;) {
      const int conn = accept(listener_, nullptr, nullptr);
      if (conn < 0) continue;
      char buffer[4096];
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(conn, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      bool ok = write(conn, header.data(), header.size()) == static_cast<ssize_t>(header.size());
      for (long long sent = 0; ok && sent < kEnclosureBytes;) {
        const ssize_t n = write(conn, block.data(), block.size());
        ok = n > 0;
        sent += n;
      }
      close(conn);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  pid_t pid_ = -1;
};

void BM_Enclosure500MiB(benchmark::State& state) {
  EnclosureServer server;
  const fs::path folder = fs::temp_directory_path() / ("wendrel-enclosure-bench-" + std::to_string(getpid()));
  fs::remove_all(folder);
  auto& loop = platform::MessageLoop::current();
  for (auto _ : state) {
    QuietEvents events;
    app::EnclosureDownload download(loop, events);
    download.UpdateSetup({{".mp3"}, folder, 30000});
    const std::size_t residentBefore = ResidentBytes();
    events.peakResident = residentBefore;
    const auto start = Steady::now();
    download.Follow(server.Url(), 1);
    std::vector<double> dispatches;
    while (events.downloads == 0) {
      loop.waitForWork(Steady::now() + std::chrono::milliseconds(50));
      const auto before = Steady::now();
      loop.processMessages();
      dispatches.push_back(std::chrono::duration<double>(Steady::now() - before).count());
    }
    const double ours = std::chrono::duration<double>(Steady::now() - start).count();
    const std::size_t growth = std::max(events.peakResident, ResidentBytes()) - residentBefore;
    fs::remove_all(folder);

    const fs::path curlFile = fs::temp_directory_path() / ("wendrel-enclosure-curl-" + std::to_string(getpid()));
    const auto curlStart = Steady::now();
    const int status = std::system(("curl -s --http1.0 -o " + curlFile.string() + " " + server.Url()).c_str());
    const double curl = std::chrono::duration<double>(Steady::now() - curlStart).count();
    fs::remove(curlFile);
    if (!events.saved || status != 0) state.SkipWithError("a download failed");
    state.SetIterationTime(ours);
    state.counters["wendrel_ms"] = ours * 1e3;
    state.counters["curl_ms"] = curl * 1e3;
    state.counters["ratio"] = curl > 0 ? ours / curl : 0;
    state.counters["rss_growth_mib"] = static_cast<double>(growth) / (1 << 20);
    state.counters["longest_dispatch_ms"] = Percentile(dispatches, 1.0) * 1e3;
  }
}
BENCHMARK(BM_Enclosure500MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
