// Inserting and finding one million string keys, in TXpStrHash and in libxml2's hash table, and one
// million integer keys in TXpIntHash. items_per_second counts keys inserted and found; bytes_per_key is
// the heap in use once every key is in.
#include <benchmark/benchmark.h>
#include <libxml/hash.h>

#include <string>
#include <vector>

#include "bench/support/memory_in_use.h"
#include "xml/hash_tables_detail.h"

namespace wendrel::xml {
namespace {

constexpr int kKeys = 1'000'000;

void Report(benchmark::State& state, size_t peakBytes) {
  state.counters["bytes_per_key"] = static_cast<double>(peakBytes) / kKeys;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKeys);
}

template <class Text>
std::vector<Text> Keys() {
  std::vector<Text> keys;
  keys.reserve(kKeys);
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = "feed/item/" + std::to_string(int64_t{i} * 7919);
    keys.emplace_back(key.begin(), key.end());
  }
  return keys;
}

void BM_WendrelStrHashInsertAndFind(benchmark::State& state) {
  const auto keys = Keys<std::u16string>();
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = bench::MemoryInUse();
    TXpStrHash table;
    for (const auto& key : keys) table.Add(key, const_cast<std::u16string*>(&key));
    peak = bench::MemoryInUse() - before;
    for (const auto& key : keys) benchmark::DoNotOptimize(table.Find(key));
  }
  Report(state, peak);
}
BENCHMARK(BM_WendrelStrHashInsertAndFind)->Unit(benchmark::kMillisecond);

void BM_Libxml2HashInsertAndFind(benchmark::State& state) {
  const auto keys = Keys<std::string>();
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = bench::MemoryInUse();
    xmlHashTablePtr table = xmlHashCreate(0);
    for (const auto& key : keys)
      xmlHashAddEntry(table, reinterpret_cast<const xmlChar*>(key.c_str()), const_cast<std::string*>(&key));
    peak = bench::MemoryInUse() - before;
    for (const auto& key : keys)
      benchmark::DoNotOptimize(xmlHashLookup(table, reinterpret_cast<const xmlChar*>(key.c_str())));
    xmlHashFree(table, nullptr);
  }
  Report(state, peak);
}
BENCHMARK(BM_Libxml2HashInsertAndFind)->Unit(benchmark::kMillisecond);

// Spreads 0, 1, 2, ... over the whole 32-bit range, negative keys included; distinct for distinct i.
int32_t ScatteredKey(int32_t i) { return static_cast<int32_t>(static_cast<uint32_t>(i) * 2654435761u); }

void BM_WendrelIntHashInsertAndFind(benchmark::State& state) {
  size_t peak = 0;
  int value = 0;
  for (auto _ : state) {
    const size_t before = bench::MemoryInUse();
    TXpIntHash table;
    for (int32_t key = 0; key < kKeys; ++key) table.Add(ScatteredKey(key), &value);
    peak = bench::MemoryInUse() - before;
    for (int32_t key = 0; key < kKeys; ++key) benchmark::DoNotOptimize(table.Find(ScatteredKey(key)));
  }
  Report(state, peak);
}
BENCHMARK(BM_WendrelIntHashInsertAndFind)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::xml
