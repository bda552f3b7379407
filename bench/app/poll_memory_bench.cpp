// The reader's memory over many polls of 150 feeds from a forked loopback server, their bodies from 10 kB to
// 250 kB as real feeds come, merged into their stored files as the reader keeps them. After some polls that
// make what is made once (the archives, the pool's threads, the allocator's arenas), it reports the heap in
// use, the process's resident size and its open descriptors before and after the measured polls, and what
// each poll kept. The heap in use is what the process holds for its data; the resident size also counts the
// heap's free space that cannot be given back, which is where a fragmented heap shows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iterator>

#include "bench/app/counting_poll_events.h"
#include "bench/app/poll_work.h"
#include "bench/support/fetch_comparison.h"
#include "bench/support/memory_in_use.h"

namespace {

using namespace wendrel;
using namespace wendrel::bench;
namespace fs = std::filesystem;

constexpr int kFeeds = 150;
constexpr int kWarmUpPolls = 3;

// 10 kB to 250 kB, the sizes spread over the feeds.
std::size_t BodyBytesOf(int feed) { return 10'000 + static_cast<std::size_t>(feed * 61 % kFeeds) * 1'600; }

long OpenDescriptors() { return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()); }

void BM_PollMemory(benchmark::State& state) {
  const int polls = static_cast<int>(state.range(0));
  LocalServer server(FeedAnswers(kFeeds, BodyBytesOf));
  CountingPollEvents events;
  PollWork work(server, kFeeds, events, "2");
  for (auto _ : state) {
    for (int poll = 0; poll < kWarmUpPolls; ++poll) work.Poll();
    const std::size_t heapBefore = MemoryInUse();
    const std::size_t residentBefore = ResidentBytes();
    const long descriptorsBefore = OpenDescriptors();
    for (int poll = 0; poll < polls; ++poll) work.Poll();
    const std::size_t heapAfter = MemoryInUse();
    const std::size_t residentAfter = ResidentBytes();
    if (events.failed != 0) state.SkipWithError("a feed was not stored");
    constexpr double kMiB = 1 << 20;
    state.counters["heap_before_MiB"] = static_cast<double>(heapBefore) / kMiB;
    state.counters["heap_after_MiB"] = static_cast<double>(heapAfter) / kMiB;
    state.counters["rss_before_MiB"] = static_cast<double>(residentBefore) / kMiB;
    state.counters["rss_after_MiB"] = static_cast<double>(residentAfter) / kMiB;
    state.counters["heap_kept_per_poll_kB"] =
        (static_cast<double>(heapAfter) - static_cast<double>(heapBefore)) / polls / 1024;
    state.counters["rss_kept_per_poll_kB"] =
        (static_cast<double>(residentAfter) - static_cast<double>(residentBefore)) / polls / 1024;
    state.counters["descriptor_change"] = static_cast<double>(OpenDescriptors() - descriptorsBefore);
  }
}
BENCHMARK(BM_PollMemory)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
