// Stored files: merging a large feed into a large article file, and loading a large feed list into
// its tree. Peak memory is the process's high-water mark after the run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "app/store/article_store.h"
#include "app/store/file_replace.h"
#include "app/store/list_file.h"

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

std::string FeedList(int categories, int feedsPerCategory) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"wendrel.xsl\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n";
  for (int c = 0; c < categories; ++c) {
    text += " <category>\r\n  <title><![CDATA[Category " + std::to_string(c) + "]]></title>\r\n";
    for (int f = 0; f < feedsPerCategory; ++f) {
      const std::string n = std::to_string(c) + "-" + std::to_string(f);
      text += "  <item>\r\n   <title><![CDATA[Feed " + n +
              "]]></title>\r\n   <xmlurl count=\"(10)\" stale=\"2\" period=\"1\"><![CDATA[http://feeds.example/" + n +
              "/rss.xml]]></xmlurl>\r\n  </item>\r\n";
    }
    text += " </category>\r\n";
  }
  return text + "</channel>\r\n</rss>\r\n";
}

std::filesystem::path BenchFolder() {
  auto folder = std::filesystem::temp_directory_path() / ("wendrel-store-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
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
  const auto folder = BenchFolder();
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
  std::filesystem::remove_all(folder);
}
BENCHMARK(Merge1000ItemFeedInto1000ItemFile)->Unit(benchmark::kMillisecond);

void LoadFeedListOf5000FeedsIntoTree(benchmark::State& state) {
  const auto folder = BenchFolder();
  ReplaceFile(folder / "wendrel.xml", FeedList(100, 50));
  ListFile list(folder / "wendrel.xml");
  for (auto _ : state) benchmark::DoNotOptimize(list.LoadTree(0).size());
  state.SetItemsProcessed(state.iterations() * 5000);
  ReportPeakMemory(state);
  std::filesystem::remove_all(folder);
}
BENCHMARK(LoadFeedListOf5000FeedsIntoTree)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
