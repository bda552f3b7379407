// Fetching from a local server: 200 concurrent GETs and 1,000 sequential GETs of a 50 KB body,
// by THttpCli and by curl on the same URLs in the same run, reported as ratios (ours / curl).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/fetch_comparison.h"

namespace {

using namespace wendrel::bench;

std::string CurlOptions(bool parallel) {
  return std::string("-s --http1.0") + (parallel ? " --parallel --parallel-max 200" : "");
}

void BM_ConcurrentGets200(benchmark::State& state) {
  LocalServer server;
  for (auto _ : state)
    report(state, fetchWithClient(server.Urls(), 200, 200), fetchWithCurl(server.Urls(), 200, CurlOptions(true)));
}
BENCHMARK(BM_ConcurrentGets200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SequentialGets1000(benchmark::State& state) {
  LocalServer server;
  for (auto _ : state)
    report(state, fetchWithClient(server.Urls(), 1000, 1), fetchWithCurl(server.Urls(), 1000, CurlOptions(false)));
}
BENCHMARK(BM_SequentialGets1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
