// Building and destroying a tree of one million nodes, and the same work with libxml2 in the same run.
// items_per_second counts nodes built and destroyed; bytes_per_node is the memory in use once the tree stands.
#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <cstddef>

#include "bench/support/memory_in_use.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"

namespace wendrel::xml {
namespace {

// 1000 items, each with 500 pairs of an element and its text: 1 001 001 nodes with the root.
constexpr int kItems = 1000;
constexpr int kPairs = 500;
constexpr double kNodes = 1.0 + kItems * (1 + 2.0 * kPairs);

const xmlChar* Name(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

void Report(benchmark::State& state, size_t peakBytes) {
  state.counters["bytes_per_node"] = static_cast<double>(peakBytes) / kNodes;
  state.SetItemsProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * kNodes));
}

void BM_WendrelTreeBuildAndDestroy(benchmark::State& state) {
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = bench::MemoryInUse();
    Ref<TXpDocument> doc = MakeRef<TXpDocument>();
    auto* root = static_cast<TXpElement*>(doc->AppendChild(doc->CreateElement(u"feed")));
    for (int i = 0; i < kItems; ++i) {
      TXpElement* item = root->CreateChildElement(u"item");
      for (int j = 0; j < kPairs; ++j) item->CreateChildElement(u"title")->CreateChildText(u"headline");
    }
    peak = bench::MemoryInUse() - before;
    doc.reset();
  }
  Report(state, peak);
}
BENCHMARK(BM_WendrelTreeBuildAndDestroy)->Unit(benchmark::kMillisecond);

void BM_Libxml2TreeBuildAndDestroy(benchmark::State& state) {
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = bench::MemoryInUse();
    xmlDocPtr doc = xmlNewDoc(Name("1.0"));
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, Name("feed"), nullptr);
    xmlDocSetRootElement(doc, root);
    for (int i = 0; i < kItems; ++i) {
      xmlNodePtr item = xmlNewChild(root, nullptr, Name("item"), nullptr);
      for (int j = 0; j < kPairs; ++j) xmlNewTextChild(item, nullptr, Name("title"), Name("headline"));
    }
    peak = bench::MemoryInUse() - before;
    xmlFreeDoc(doc);
  }
  Report(state, peak);
}
BENCHMARK(BM_Libxml2TreeBuildAndDestroy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::xml
