// Stored files: merging a large feed into a large article file, and loading a large feed list into
// its tree. Peak memory is the process's high-water mark after the run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <filesystem>
#include <string>

#include "app/feed/normalise.h"
#include "app/feed/style_sheets.h"
#include "app/feed/text_filters.h"
#include "app/store/article_file.h"
#include "app/store/article_store.h"
#include "app/store/file_replace.h"
#include "app/store/list_file.h"
#include "bench/support/feed_list_text.h"
#include "bench/support/work_files.h"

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

void ReportPeakMemory(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Merge1000ItemFeedInto1000ItemFile(benchmark::State& state) {
  const SystemClock clock;
  const FixedTimeZone zone(std::chrono::hours{1});
  const FeedDates dates(clock, zone);
  const ArticleStore store(dates);
  const bench::WorkFolder folder("wendrel-store-bench");
  const auto file = folder / "big_feed.xml";
  // Half of the new items are stored already, half are new.
  const std::string stored = ArticleDocument(1000, 0);
  const std::string fresh = ArticleDocument(1000, 500);
  for (auto _ : state) {
    state.PauseTiming();
    ReplaceFile(file, stored);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.Store(fresh, file, {true, std::nullopt}));
  }
  state.SetItemsProcessed(state.iterations() * 2000);
  ReportPeakMemory(state);
}
BENCHMARK(Merge1000ItemFeedInto1000ItemFile)->Unit(benchmark::kMillisecond);

// A received RSS feed of about 30 MB: items with escaped HTML descriptions, as big news feeds send them.
std::string BigReceivedFeed() {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
      "<title>Big feed</title>\n<link>http://example.com/</link>\n";
  for (int i = 0; body.size() < (30u << 20); ++i) {
    const std::string n = std::to_string(i);
    body += "<item>\n<title>Headline number " + n + "</title>\n<link>http://example.com/story/" + n +
            "</link>\n<description>&lt;p&gt;A paragraph of text about story " + n +
            ", long enough to look like a real summary of a real article, with a second sentence that goes on "
            "for a while.&lt;/p&gt;</description>\n<pubDate>Tue, 05 Dec 2006 1" +
            std::to_string(i % 10) + ":03:07 GMT</pubDate>\n<guid>http://example.com/story/" + n + "</guid>\n</item>\n";
  }
  return body + "</channel>\n</rss>\n";
}

// The whole store path of one big feed: normalising, the normalising sheet, merging into the article file.
// Run it alone (--benchmark_filter) so that the high-water mark is its own; the counter is that mark per
// byte of the received feed.
void StoreOneBigFeed(benchmark::State& state) {
  const SystemClock clock;
  const FixedTimeZone zone(std::chrono::hours{1});
  const FeedDates dates(clock, zone);
  const ArticleStore store(dates);
  const bench::WorkFolder folder("wendrel-store-bench");
  const std::string received = BigReceivedFeed();
  for (auto _ : state) {
    std::optional<std::string> document;
    {
      // Each step's input goes as soon as the next step has its text, as the reader's poll lets it go.
      FeedNormaliser normaliser(dates, {});
      std::string normalised = normaliser.NormaliseFeedText(TrimDoubleSpace(received)).text();
      document = NewArticleDocument(std::move(normalised), NormaliseBySheet);
    }
    if (document) benchmark::DoNotOptimize(store.Store(std::move(*document), folder / "big.xml", {true, std::nullopt}));
    std::filesystem::remove(folder / "big.xml");
  }
  ReportPeakMemory(state);
  state.counters["peak_per_input_byte"] =
      state.counters["peak_rss_MiB"] * 1024.0 * 1024.0 / static_cast<double>(received.size());
}
BENCHMARK(StoreOneBigFeed)->Unit(benchmark::kMillisecond)->Iterations(1);

void LoadFeedListOf5000FeedsIntoTree(benchmark::State& state) {
  const bench::WorkFolder folder("wendrel-store-bench");
  ReplaceFile(folder / "wendrel.xml", bench::FeedListText(100, 50));
  ListFile list(folder / "wendrel.xml");
  for (auto _ : state) benchmark::DoNotOptimize(list.LoadTree(0).size());
  state.SetItemsProcessed(state.iterations() * 5000);
  ReportPeakMemory(state);
}
BENCHMARK(LoadFeedListOf5000FeedsIntoTree)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
