// The memory of the store path (normalising, the normalising sheet, merging and writing the article file) for
// feeds of every shape, and of a whole poll of many big feeds; each runs in a process of its own so that its
// high-water mark is its own. The counter peak_per_body_byte is that mark, less what the process held before
// the work began, per byte of one feed's body. Before a feed's work the process stores a small feed, as a
// polling process has, so that the pages of code and data that any store touches are not taken for the
// feed's cost, and hands the heap's free memory back to the system.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/feed/clock.h"
#include "app/feed/style_sheets.h"
#include "app/poll/feed_store_job.h"
#include "app/poll/poll_cycle.h"
#include "bench/app/counting_poll_events.h"
#include "bench/support/child_run.h"
#include "bench/support/fetch_comparison.h"

namespace {

using namespace wendrel;
namespace fs = std::filesystem;

constexpr std::string_view kFolderPrefix = "wendrel-store-memory-bench";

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
    // As the poll runs it: only the items that make ticker lines come back.
    job.tickerLines = app::TickerSettings{};
    return app::RunStoreJob(std::move(job), dates, app::RealDisk()).status == app::FeedStatus::Stored;
  };
  for (auto _ : state) {
    const bench::ChildRun run = bench::RunInChild(
        kFolderPrefix, [&](const fs::path& folder) { return store(bodyBytes, folder / "feed.xml"); },
        [&](const fs::path& folder) { return store(4096, folder / "warm-up.xml"); });
    if (!run.done) state.SkipWithError("the feed was not stored");
    state.SetIterationTime(run.seconds);
    state.counters["peak_MiB"] = run.peakBytes / (1 << 20);
    state.counters["peak_per_body_byte"] = run.peakBytes / static_cast<double>(bodyBytes);
  }
}
// 15.4 MB of 64-byte items (240,000 items), the worst shape, fresh and merged into an archive; the same body
// in items of 640, 1,540 (as many items as an article file keeps) and 6,400 bytes; small bodies of tiny items.
BENCHMARK(BM_StorePathPeak)
    ->Args({15'400'000, 64, 0})
    ->Args({15'400'000, 64, 1})
    ->Args({15'400'000, 640, 0})
    ->Args({15'400'000, 1540, 0})
    ->Args({15'400'000, 6400, 0})
    ->Args({1'000'000, 64, 0})
    ->Args({100'000, 64, 0})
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
    const bench::ChildRun run = bench::RunInChild(kFolderPrefix, [&](const fs::path& folder) {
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
    if (!run.done) state.SkipWithError("a feed was not stored");
    state.SetIterationTime(run.seconds);
    state.counters["peak_MiB"] = run.peakBytes / (1 << 20);
    state.counters["peak_per_body_byte"] = run.peakBytes / static_cast<double>(body.size());
  }
}
BENCHMARK(BM_PollOf64FeedsOfTinyItems)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
