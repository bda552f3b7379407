// The memory of the store path (normalising, the normalising sheet, merging and writing the article file) for
// feeds of every shape, each run in a process of its own so that its high-water mark is its own. The counter
// peak_per_body_byte is that mark, less what the process held before the feed was made, per byte of the body.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/feed/clock.h"
#include "app/feed/style_sheets.h"
#include "app/poll/feed_store_job.h"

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
  double peakBytes = 0;  // the high-water mark less the resident bytes before the body was made
  double seconds = 0;
  bool stored = false;
};

// Stores the feed in a child process and answers what it cost there.
StoreRun StoreInChild(std::size_t bodyBytes, std::size_t itemBytes, bool archive) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const long before = StatusBytes("VmRSS:");
    const fs::path folder = fs::temp_directory_path() / ("wendrel-store-memory-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    app::SystemClock clock;
    app::SystemTimeZone zone;
    app::FeedDates dates(clock, zone);
    app::StoreJob job;
    job.body = FeedOfItems(bodyBytes, itemBytes);
    job.articleFile = folder / "feed.xml";
    job.limit.archive = archive;
    job.normalise.feedAddress = "http://127.0.0.1/feed.xml";
    const auto start = std::chrono::steady_clock::now();
    const bool stored = app::RunStoreJob(std::move(job), dates, app::RealDisk()).status == app::FeedStatus::Stored;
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
  for (auto _ : state) {
    StoreRun run = StoreInChild(bodyBytes, itemBytes, state.range(2) != 0);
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

}  // namespace
