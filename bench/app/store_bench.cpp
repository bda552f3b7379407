// Stored files: merging a large feed into a large article file, the whole store path of one big feed, and
// loading a large feed list into its tree. Before its timed runs each case runs its work once in a process
// forked for it, after a small warm-up there: peak_growth_MiB is that process's high-water mark less what it
// held before the work, so that no case is charged with memory an earlier one left.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/feed/feed_encoding.h"
#include "app/feed/style_sheets.h"
#include "app/store/article_store.h"
#include "app/store/feed_pipeline.h"
#include "app/store/file_replace.h"
#include "app/store/list_file.h"
#include "bench/support/child_run.h"
#include "bench/support/feed_list_text.h"
#include "bench/support/work_files.h"
#include "tests/support/whole_document_route.h"

namespace wendrel::app {
namespace {

// Today, the day the benchmark runs, at noon; items a few hours apart.
std::string ArticleDocument(int items, int firstLink) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>\r\n"
      "<rss version=\"2.0\"><channel><title>Big feed</title>"
      "<image><url>WendrelIcon.gif</url><title>Big feed</title><link>#</link></image>";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(firstLink + i);
    text += "<item><title>Headline number " + n + "</title><description><![CDATA[<p>A paragraph about story " + n +
            ", long enough to look like a real summary.</p>]]></description><link>http://example.com/story/" + n +
            "</link><pubDate>0" + std::to_string(1 + i % 9) + "/03/2024 1" + std::to_string(i % 10) +
            ":00:00</pubDate><age><![CDATA[label]]></age><foundDate>01/03/2024 08:00:00</foundDate></item>";
  }
  return text + "</channel></rss>";
}

// Runs work once in a process of its own after the warm-up there, and reports the memory it needed; answers
// that memory in bytes.
double ReportPeakGrowth(benchmark::State& state, const bench::ChildWork& work, const bench::ChildWork& warmUp) {
  const bench::ChildRun run = bench::RunInChild("wendrel-store-bench-child", work, warmUp);
  if (!run.done) state.SkipWithError("the work failed in a process of its own");
  state.counters["peak_growth_MiB"] = run.peakBytes / (1 << 20);
  return run.peakBytes;
}

void Merge1000ItemFeedInto1000ItemFile(benchmark::State& state) {
  const SystemClock clock;
  const FixedTimeZone zone(std::chrono::hours{1});
  const FeedDates dates(clock, zone);
  const ArticleStore store(dates);
  // Half of the new items are stored already, half are new.
  const std::string stored = ArticleDocument(1000, 0);
  const std::string fresh = ArticleDocument(1000, 500);
  const auto merge = [&](const std::filesystem::path& file) {
    return testsupport::StoreArticleDocument(store, fresh, file, {true, std::nullopt}).itemCount > 0;
  };
  ReportPeakGrowth(
      state, [&](const std::filesystem::path& folder) { return merge(folder / "big_feed.xml"); },
      [&](const std::filesystem::path& folder) {
        ReplaceFile(folder / "warm-up.xml", ArticleDocument(10, 0));
        ReplaceFile(folder / "big_feed.xml", stored);
        return merge(folder / "warm-up.xml");
      });
  const bench::WorkFolder folder("wendrel-store-bench");
  const auto file = folder / "big_feed.xml";
  for (auto _ : state) {
    state.PauseTiming();
    ReplaceFile(file, stored);
    state.ResumeTiming();
    benchmark::DoNotOptimize(merge(file));
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(Merge1000ItemFeedInto1000ItemFile)->Unit(benchmark::kMillisecond);

// A received RSS feed of about the given size: items with escaped HTML descriptions, as big news feeds send
// them.
std::string ReceivedFeed(std::size_t bytes) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
      "<title>Big feed</title>\n<link>http://example.com/</link>\n";
  for (int i = 0; body.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    body += "<item>\n<title>Headline number " + n + "</title>\n<link>http://example.com/story/" + n +
            "</link>\n<description>&lt;p&gt;A paragraph of text about story " + n +
            ", long enough to look like a real summary of a real article, with a second sentence that goes on "
            "for a while.&lt;/p&gt;</description>\n<pubDate>Tue, 05 Dec 2006 1" +
            std::to_string(i % 10) + ":03:07 GMT</pubDate>\n<guid>http://example.com/story/" + n + "</guid>\n</item>\n";
  }
  return body + "</channel>\n</rss>\n";
}

// The whole store path of one big feed of about 30 MB: normalising, the normalising sheet, merging into the
// article file. peak_growth_per_input_byte is its peak growth per byte of the received feed.
void StoreOneBigFeed(benchmark::State& state) {
  const SystemClock clock;
  const FixedTimeZone zone(std::chrono::hours{1});
  const FeedDates dates(clock, zone);
  NormaliseSheet();
  const std::string received = ReceivedFeed(30u << 20);
  const auto storeReceived = [&](const std::string& feed, const std::filesystem::path& file) {
    FeedBodyTarget target;
    target.articleFile = file;
    target.limit = {true, std::nullopt};
    return StoreFeedBody(DecodeFeedBody(feed), std::move(target), dates, RealDisk()).stored.itemCount > 0;
  };
  const double peak = ReportPeakGrowth(
      state, [&](const std::filesystem::path& folder) { return storeReceived(received, folder / "big.xml"); },
      [&](const std::filesystem::path& folder) { return storeReceived(ReceivedFeed(4096), folder / "warm-up.xml"); });
  state.counters["peak_growth_per_input_byte"] = peak / static_cast<double>(received.size());
  const bench::WorkFolder folder("wendrel-store-bench");
  for (auto _ : state) {
    benchmark::DoNotOptimize(storeReceived(received, folder / "big.xml"));
    std::filesystem::remove(folder / "big.xml");
  }
}
BENCHMARK(StoreOneBigFeed)->Unit(benchmark::kMillisecond)->Iterations(1);

void LoadFeedListOf5000FeedsIntoTree(benchmark::State& state) {
  const std::string text = bench::FeedListText(100, 50);
  const auto loadTree = [](const std::filesystem::path& file) {
    ListFile list(file);
    return !list.LoadTree(0).empty();
  };
  ReportPeakGrowth(
      state, [&](const std::filesystem::path& folder) { return loadTree(folder / "wendrel.xml"); },
      [&](const std::filesystem::path& folder) {
        ReplaceFile(folder / "warm-up.xml", bench::FeedListText(2, 5));
        ReplaceFile(folder / "wendrel.xml", text);
        return loadTree(folder / "warm-up.xml");
      });
  const bench::WorkFolder folder("wendrel-store-bench");
  ReplaceFile(folder / "wendrel.xml", text);
  ListFile list(folder / "wendrel.xml");
  for (auto _ : state) benchmark::DoNotOptimize(list.LoadTree(0).size());
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(LoadFeedListOf5000FeedsIntoTree)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
