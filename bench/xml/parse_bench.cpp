// Parsing into a tree and writing it back, for a 10 MB RSS feed and a 10 MB data-heavy document,
// in TXpObjModel and in libxml2 (xmlReadMemory, xmlDocDumpMemoryEnc). bytes_per_second is input parsed (or
// markup written); heap_per_input is the memory the finished tree holds per byte of input (its heap, and for
// ours the node memory mapped apart from the heap). The
// *Ratio benchmarks run both libraries on the same input and report ours over libxml2's.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "bench/support/memory_in_use.h"
#include "xml/obj_model.h"
#include "xml/streams.h"

namespace wendrel::xml {
namespace {

constexpr std::size_t kTargetBytes = 10u << 20;

const std::string& RssFeed() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Bench</title>\n";
    for (int i = 0; s.size() < kTargetBytes; ++i) {
      const std::string n = std::to_string(i);
      s += "<item><title>Headline number " + n + " &amp; more</title><link>http://example.com/news/" + n +
           "</link><description><![CDATA[<p>Story " + n +
           " tells of caf\xC3\xA9s, markets and the weather in some detail, as stories do.</p>]]></description>"
           "<pubDate>Sat, 12 Dec 2026 10:00:00 GMT</pubDate><guid isPermaLink=\"false\">id-" +
           n + "</guid><category>World</category></item>\n";
    }
    return s + "</channel></rss>\n";
  }();
  return text;
}

const std::string& DataDocument() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\"?>\n<table>\n";
    for (int i = 0; s.size() < kTargetBytes; ++i) {
      const std::string n = std::to_string(i);
      s += "<row id=\"" + n + "\" a=\"" + std::to_string(i * 31 % 977) + "\" b=\"x" + n + "\"><c>1.25</c><c>-7</c><c>" +
           n + "</c><d k=\"v\"/><c>text &lt;" + n + "&gt;</c></row>\n";
    }
    return s + "</table>\n";
  }();
  return text;
}

// A feed in a language written outside Latin letters: most characters take two bytes of UTF-8.
const std::string& NonLatinFeed() {
  static const std::string text = [] {
    const std::string headline = "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8 \xD0\xB4\xD0\xBD\xD1\x8F";
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Bench</title>\n";
    for (int i = 0; s.size() < kTargetBytes; ++i) {
      s += "<item><title>" + headline + " " + std::to_string(i) + "</title><description>" + headline + ", " + headline +
           ", " + headline + ".</description></item>\n";
    }
    return s + "</channel></rss>\n";
  }();
  return text;
}

double OurHeap(const std::string& input) {
  const std::size_t before = bench::MemoryInUse();
  TXpObjModel model;
  model.LoadMemory(input.data(), input.size());
  return static_cast<double>(bench::MemoryInUse() - before);
}

double TheirHeap(const std::string& input) {
  const std::size_t before = bench::MemoryInUse();
  xmlDocPtr doc = xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr, 0);
  const double heap = static_cast<double>(bench::MemoryInUse() - before);
  xmlFreeDoc(doc);
  return heap;
}

// The heap is measured once, outside the timed loop (taking its figure costs time of its own).
void ParseWendrel(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    TXpObjModel model;
    if (!model.LoadMemory(input.data(), input.size())) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
  state.counters["heap_per_input"] = OurHeap(input) / static_cast<double>(input.size());
}

void ParseLibxml2(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr, 0);
    if (doc == nullptr) state.SkipWithError("parse failed");
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
  state.counters["heap_per_input"] = TheirHeap(input) / static_cast<double>(input.size());
}

void BM_WendrelParseRss(benchmark::State& state) { ParseWendrel(state, RssFeed()); }
void BM_Libxml2ParseRss(benchmark::State& state) { ParseLibxml2(state, RssFeed()); }
void BM_WendrelParseData(benchmark::State& state) { ParseWendrel(state, DataDocument()); }
void BM_Libxml2ParseData(benchmark::State& state) { ParseLibxml2(state, DataDocument()); }
BENCHMARK(BM_WendrelParseRss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ParseRss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WendrelParseData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ParseData)->Unit(benchmark::kMillisecond);

// Writing a parsed feed as UTF-8 into memory in each library; time_ratio is ours over libxml2's.
void WriteRatio(benchmark::State& state, const std::string& input) {
  using Clock = std::chrono::steady_clock;
  TXpObjModel model;
  model.LoadMemory(input.data(), input.size());
  model.OutCharSet = ceUTF8;
  double ours = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    TMemoryStream stream;
    model.SaveToStream(stream);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
  }
  xmlDocPtr doc = xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr, 0);
  double theirs = 0;
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
    const auto start = Clock::now();
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
    xmlFree(text);
    theirs += std::chrono::duration<double>(Clock::now() - start).count();
  }
  xmlFreeDoc(doc);
  state.counters["time_ratio"] = ours / theirs;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
void BM_WriteRssRatio(benchmark::State& state) { WriteRatio(state, RssFeed()); }
void BM_WriteNonLatinRatio(benchmark::State& state) { WriteRatio(state, NonLatinFeed()); }

BENCHMARK(BM_WriteRssRatio)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteNonLatinRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// Parse and free in each library, all of ours first and then all of libxml2's, so that neither pays for
// frees the other left behind: time_ratio and memory_ratio are ours over libxml2's (below 1: ours is faster
// or smaller).
void ParseRatio(benchmark::State& state, const std::string& input) {
  using Clock = std::chrono::steady_clock;
  double ours = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      TXpObjModel model;
      model.LoadMemory(input.data(), input.size());
    }
    ours += std::chrono::duration<double>(Clock::now() - start).count();
  }
  double theirs = 0;
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
    const auto start = Clock::now();
    xmlFreeDoc(xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr, 0));
    theirs += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["time_ratio"] = ours / theirs;
  state.counters["memory_ratio"] = OurHeap(input) / TheirHeap(input);
}
void BM_ParseRssRatio(benchmark::State& state) { ParseRatio(state, RssFeed()); }
void BM_ParseDataRatio(benchmark::State& state) { ParseRatio(state, DataDocument()); }
BENCHMARK(BM_ParseRssRatio)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseDataRatio)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_ParseNonLatinRatio(benchmark::State& state) { ParseRatio(state, NonLatinFeed()); }
BENCHMARK(BM_ParseNonLatinRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// Seconds the work takes in a child process forked for it. Each library meets the same fresh heap that way,
// the first touch of its memory included; in one process the second would reuse what the first freed.
double SecondsInChild(const std::function<void()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    [[maybe_unused]] const auto written = write(channel[1], &seconds, sizeof seconds);
    _exit(0);
  }
  close(channel[1]);
  double seconds = -1;
  if (child < 0 || read(channel[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return seconds;
}

// A single parse and free of the feed in each library, each in a fresh process.
void BM_ParseRssRatioOnce(benchmark::State& state) {
  const std::string& input = RssFeed();
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    ours = SecondsInChild([&] {
      TXpObjModel model;
      model.LoadMemory(input.data(), input.size());
    });
    theirs = SecondsInChild(
        [&] { xmlFreeDoc(xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr, 0)); });
  }
  if (ours <= 0 || theirs <= 0) state.SkipWithError("a child process failed");
  state.counters["time_ratio"] = ours / theirs;
}
BENCHMARK(BM_ParseRssRatioOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace wendrel::xml
