// Parsing into a tree and writing it back, for a 10 MB RSS feed and a 10 MB data-heavy document,
// in TXpObjModel and in libxml2 (xmlReadMemory, xmlDocDumpMemoryEnc). bytes_per_second is input parsed (or
// markup written); heap_per_input is the memory the finished tree holds per byte of input (its heap, and for
// ours the node memory mapped apart from the heap). The *Ratio benchmarks run both libraries on the same
// input and report ours over libxml2's.
//
// Both libraries build trees of the same texts: with blanks dropped (the reader's every load, our default;
// libxml2 with XML_PARSE_NOBLANKS) or kept (ours with NormalizeData off; libxml2's default). Our_texts and
// libxml2_texts count the text nodes of each tree, so that a reader sees whether the two did the same work.
// Dropping, our parser also collapses runs of blanks inside texts, which libxml2 does not.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/support/child_run.h"
#include "bench/support/memory_in_use.h"
#include "xml/node_walk.h"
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

// What each parser does with text of white space only; see the head of this file.
enum class Blanks { Dropped, Kept };

bool OurParse(TXpObjModel& model, const std::string& input, Blanks blanks) {
  model.NormalizeData = blanks == Blanks::Dropped;
  return model.LoadMemory(input.data(), input.size());
}

xmlDocPtr TheirParse(const std::string& input, Blanks blanks) {
  return xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr,
                       blanks == Blanks::Dropped ? XML_PARSE_NOBLANKS : 0);
}

double OurTexts(const std::string& input, Blanks blanks) {
  TXpObjModel model;
  OurParse(model, input, blanks);
  std::size_t texts = 0;
  WalkDescendants(model.Document(), [&texts](const TXpNode& node) {
    if (node.NodeType() == TEXT_NODE) ++texts;
    return true;
  });
  return static_cast<double>(texts);
}

std::size_t TextsBelow(const xmlNode* parent) {
  std::size_t texts = 0;
  for (const xmlNode* node = parent->children; node != nullptr; node = node->next) {
    if (node->type == XML_TEXT_NODE) ++texts;
    texts += TextsBelow(node);
  }
  return texts;
}

double TheirTexts(const std::string& input, Blanks blanks) {
  xmlDocPtr doc = TheirParse(input, blanks);
  const double texts = doc != nullptr ? static_cast<double>(TextsBelow(reinterpret_cast<xmlNode*>(doc))) : 0;
  xmlFreeDoc(doc);
  return texts;
}

// The text nodes of both trees, counted outside the timed loops.
void CountTexts(benchmark::State& state, const std::string& input, Blanks blanks) {
  state.counters["our_texts"] = OurTexts(input, blanks);
  state.counters["libxml2_texts"] = TheirTexts(input, blanks);
}

double OurHeap(const std::string& input, Blanks blanks) {
  const std::size_t before = bench::MemoryInUse();
  TXpObjModel model;
  OurParse(model, input, blanks);
  return static_cast<double>(bench::MemoryInUse() - before);
}

double TheirHeap(const std::string& input, Blanks blanks) {
  const std::size_t before = bench::MemoryInUse();
  xmlDocPtr doc = TheirParse(input, blanks);
  const double heap = static_cast<double>(bench::MemoryInUse() - before);
  xmlFreeDoc(doc);
  return heap;
}

// The heap is measured once, outside the timed loop (taking its figure costs time of its own). Both run as
// the reader parses, blanks dropped.
void ParseWendrel(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    TXpObjModel model;
    if (!OurParse(model, input, Blanks::Dropped)) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
  state.counters["heap_per_input"] = OurHeap(input, Blanks::Dropped) / static_cast<double>(input.size());
  state.counters["our_texts"] = OurTexts(input, Blanks::Dropped);
}

void ParseLibxml2(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    xmlDocPtr doc = TheirParse(input, Blanks::Dropped);
    if (doc == nullptr) state.SkipWithError("parse failed");
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
  state.counters["heap_per_input"] = TheirHeap(input, Blanks::Dropped) / static_cast<double>(input.size());
  state.counters["libxml2_texts"] = TheirTexts(input, Blanks::Dropped);
}

void BM_WendrelParseRss(benchmark::State& state) { ParseWendrel(state, RssFeed()); }
void BM_Libxml2ParseRss(benchmark::State& state) { ParseLibxml2(state, RssFeed()); }
void BM_WendrelParseData(benchmark::State& state) { ParseWendrel(state, DataDocument()); }
void BM_Libxml2ParseData(benchmark::State& state) { ParseLibxml2(state, DataDocument()); }
BENCHMARK(BM_WendrelParseRss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ParseRss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WendrelParseData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ParseData)->Unit(benchmark::kMillisecond);

// Writing a parsed feed as UTF-8 into memory in each library, both trees with their blanks kept so that they
// hold the same texts; time_ratio is ours over libxml2's.
void WriteRatio(benchmark::State& state, const std::string& input) {
  using Clock = std::chrono::steady_clock;
  TXpObjModel model;
  OurParse(model, input, Blanks::Kept);
  model.OutCharSet = ceUTF8;
  double ours = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    TMemoryStream stream;
    model.SaveToStream(stream);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
  }
  xmlDocPtr doc = TheirParse(input, Blanks::Kept);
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
  CountTexts(state, input, Blanks::Kept);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
void BM_WriteRssRatio(benchmark::State& state) { WriteRatio(state, RssFeed()); }
void BM_WriteNonLatinRatio(benchmark::State& state) { WriteRatio(state, NonLatinFeed()); }

BENCHMARK(BM_WriteRssRatio)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteNonLatinRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// Parse and free in each library, all of ours first and then all of libxml2's, so that neither pays for
// frees the other left behind: time_ratio and memory_ratio are ours over libxml2's (below 1: ours is faster
// or smaller).
void BM_ParseRatio(benchmark::State& state, const std::string& (*document)(), Blanks blanks) {
  using Clock = std::chrono::steady_clock;
  const std::string& input = document();
  double ours = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      TXpObjModel model;
      OurParse(model, input, blanks);
    }
    ours += std::chrono::duration<double>(Clock::now() - start).count();
  }
  double theirs = 0;
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
    const auto start = Clock::now();
    xmlFreeDoc(TheirParse(input, blanks));
    theirs += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["time_ratio"] = ours / theirs;
  state.counters["memory_ratio"] = OurHeap(input, blanks) / TheirHeap(input, blanks);
  CountTexts(state, input, blanks);
}
BENCHMARK_CAPTURE(BM_ParseRatio, Rss_BlanksDropped, RssFeed, Blanks::Dropped)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_ParseRatio, Rss_BlanksKept, RssFeed, Blanks::Kept)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ParseRatio, Data_BlanksDropped, DataDocument, Blanks::Dropped)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_ParseRatio, Data_BlanksKept, DataDocument, Blanks::Kept)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_ParseRatio, NonLatin_BlanksDropped, NonLatinFeed, Blanks::Dropped)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_ParseRatio, NonLatin_BlanksKept, NonLatinFeed, Blanks::Kept)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Seconds the work takes in a child process forked for it. Each library meets the same fresh heap that way,
// the first touch of its memory included; in one process the second would reuse what the first freed.
double SecondsInChild(const std::function<void()>& work) {
  const bench::ChildRun run = bench::RunInChild("wendrel-parse-bench", [&work](const std::filesystem::path&) {
    work();
    return true;
  });
  return run.done ? run.seconds : -1;
}

// A single parse and free of the feed in each library, each in a fresh process, blanks dropped.
void BM_ParseRssRatioOnce(benchmark::State& state) {
  const std::string& input = RssFeed();
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    ours = SecondsInChild([&] {
      TXpObjModel model;
      OurParse(model, input, Blanks::Dropped);
    });
    theirs = SecondsInChild([&] { xmlFreeDoc(TheirParse(input, Blanks::Dropped)); });
  }
  if (ours <= 0 || theirs <= 0) state.SkipWithError("a child process failed");
  state.counters["time_ratio"] = ours / theirs;
  CountTexts(state, input, Blanks::Dropped);
}
BENCHMARK(BM_ParseRssRatioOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace wendrel::xml
