// The memory of the store path (normalising, the normalising sheet, merging and writing the article file) for
// feeds of every shape, and of a whole poll of many big feeds; each runs in a process of its own so that its
// high-water mark is its own. The counter peak_per_body_byte is that mark, less what the process held before
// the work began, per byte of one feed's body. Before a feed's work the process stores a small feed, as a
// polling process has, so that the pages of code and data that any store touches are not taken for the
// feed's cost.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/feed/clock.h"
#include "app/feed/style_sheets.h"
#include "app/poll/feed_store_job.h"
#include "app/poll/poll_cycle.h"
#include "bench/app/counting_poll_events.h"
#include "bench/support/fetch_comparison.h"

namespace {

using namespace wendrel;
namespace fs = std::filesystem;

// The process's resident bytes now (VmRSS) or at their highest (VmHWM).
long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::stol(line.substr(std::strlen(field))) * 1024;
  return 0;
}

// An RSS feed of bodyBytes made of items of about itemBytes each: tiny items are the worst shape, as every item
// costs nodes whatever its size.
std::string FeedOfItems(std::size_t bodyBytes, std::size_t itemBytes) {
  std::string body = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Many</title>\n";
  const std::string padding(itemBytes > 56 ? itemBytes - 56 : 0, 'x');
  for (int i = 0; body.size() < bodyBytes; ++i) {
    const std::string n = std::to_string(i);
    body += "<item><title>" + n + padding + "</title><link>http://e.x/" + n + "</link></item>\n";
  }
  return body + "</channel></rss>\n";
}

struct StoreRun {
  double peakBytes = 0;  // the high-water mark less the resident bytes before the work began
  double seconds = 0;
  bool stored = false;
};

// Runs the work (which answers whether everything was stored) in a child process, after the warm-up there if
// any, and answers what the work cost.
StoreRun RunInChild(const std::function<bool(const fs::path& folder)>& work,
                    const std::function<bool(const fs::path& folder)>& warmUp = nullptr) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const fs::path folder = fs::temp_directory_path() / ("wendrel-store-memory-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    if (warmUp) warmUp(folder);
    const long before = StatusBytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const bool stored = work(folder);
    StoreRun run{static_cast<double>(StatusBytes("VmHWM:") - before),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), stored};
    fs::remove_all(folder);
    const ssize_t written = ::write(pipeEnds[1], &run, sizeof run);
    ::_exit(written == sizeof run ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  StoreRun run;
  const ssize_t read = ::read(pipeEnds[0], &run, sizeof run);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return read == sizeof run ? run : StoreRun{};
}

// Arguments: body bytes, item bytes, archive (0 or 1).
void BM_StorePathPeak(benchmark::State& state) {
  // The sheet is built once for the process, as the poll builds it before any feed; it is no feed's cost.
  app::NormaliseSheet();
  const auto bodyBytes = static_cast<std::size_t>(state.range(0));
  const auto itemBytes = static_cast<std::size_t>(state.range(1));
  const bool archive = state.range(2) != 0;
  const auto store = [&](std::size_t bytes, const fs::path& articleFile) {
    app::SystemClock clock;
    app::SystemTimeZone zone;
    app::FeedDates dates(clock, zone);
    app::StoreJob job;
    job.body = FeedOfItems(bytes, itemBytes);
    job.articleFile = articleFile;
    job.limit.archive = archive;
    job.normalise.feedAddress = "http://127.0.0.1/feed.xml";
    return app::RunStoreJob(std::move(job), dates, app::RealDisk()).status == app::FeedStatus::Stored;
  };
  for (auto _ : state) {
    StoreRun run = RunInChild([&](const fs::path& folder) { return store(bodyBytes, folder / "feed.xml"); },
                              [&](const fs::path& folder) { return store(4096, folder / "warm-up.xml"); });
    if (!run.stored) state.SkipWithError("the feed was not stored");
    state.SetIterationTime(run.seconds);
    state.counters["peak_MiB"] = run.peakBytes / (1 << 20);
    state.counters["peak_per_body_byte"] = run.peakBytes / static_cast<double>(bodyBytes);
  }
}
// 15.4 MB of 64-byte items (240,000 items), the worst shape, fresh and merged into an archive; the same body
// in items of 640, 1,540 (as many items as an article file keeps) and 6,400 bytes; a small body of tiny items.
BENCHMARK(BM_StorePathPeak)
    ->Args({15'400'000, 64, 0})
    ->Args({15'400'000, 64, 1})
    ->Args({15'400'000, 640, 0})
    ->Args({15'400'000, 1540, 0})
    ->Args({15'400'000, 6400, 0})
    ->Args({1'000'000, 64, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One poll cycle of 64 feeds of 15.4 MB of 64-byte items from a loopback server: what all the pool's workers
// build together. The counter peak_MiB is the process's high-water mark less what it held before the poll.
void BM_PollOf64FeedsOfTinyItems(benchmark::State& state) {
  constexpr int kFeeds = 64;
  const std::string body = FeedOfItems(15'400'000, 64);
  bench::LocalServer server("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
  for (auto _ : state) {
    StoreRun run = RunInChild([&](const fs::path& folder) {
      std::string list =
          "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\"><channel><category><title>B</title>";
      for (int i = 0; i < kFeeds; ++i)
        list += "<item><title>F" + std::to_string(i) +
                "</title><xmlurl count=\"(0)\" stale=\"0\" period=\"1\"><![CDATA[" + server.Url(i) +
                "]]></xmlurl></item>";
      std::ofstream(folder / "wendrel.xml") << list << "</category></channel></rss>";
      app::SystemClock clock;
      app::SystemTimeZone zone;
      app::FeedDates dates(clock, zone);
      app::ListSlot feedList = std::make_unique<app::ListFile>(folder / "wendrel.xml");
      app::ListSlot topicList = std::make_unique<app::ListFile>(folder / "topics.xml");
      feedList->Load();
      bench::CountingPollEvents events;
      auto& loop = platform::MessageLoop::current();
      app::PollCycle cycle(loop, events, feedList, topicList, dates);
      app::PollSettings settings;
      settings.newsFolder = folder / "Sites";
      settings.pollIntervalMs = 0;
      settings.responseTimeMs = 120000;
      cycle.UpdateSetup(settings);
      cycle.CrawlBtnClick();
      while (!events.ended) {
        loop.waitForWork(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
        loop.processMessages();
      }
      cycle.Shutdown();
      return events.failed == 0;
    });
    if (!run.stored) state.SkipWithError("a feed was not stored");
    state.SetIterationTime(run.seconds);
    state.counters["peak_MiB"] = run.peakBytes / (1 << 20);
    state.counters["peak_per_body_byte"] = run.peakBytes / static_cast<double>(body.size());
  }
}
BENCHMARK(BM_PollOf64FeedsOfTinyItems)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
