/*
 * Times a benchmark's work under Google Benchmark, then times xsltproc as a shell command on the
 * same files, and reports our per-iteration time over xsltproc's average.
 */
#include "bench/support/xsltproc_comparison.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace wendrel::bench {

double XsltprocSeconds(const std::filesystem::path& sheet, const std::filesystem::path& source,
                       const std::filesystem::path& output) {
  const std::string command =
      "xsltproc -o '" + output.string() + "' '" + sheet.string() + "' '" + source.string() + "' >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  // A nonzero exit status gives 0 seconds.
  if (std::system(command.c_str()) != 0) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::size_t RunBesideXsltproc(benchmark::State& state, const std::function<std::size_t()>& work,
                              const std::filesystem::path& sheet, const std::filesystem::path& source,
                              const char* failure, const std::filesystem::path& output) {
  double ours = 0;
  std::size_t produced = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    produced = work();
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (produced == 0) state.SkipWithError(failure);
  // xsltproc runs only after the timed loop, so its process starts never fall inside the
  // iterations.
  constexpr int kRuns = 3;
  double theirs = 0;
  for (int i = 0; i < kRuns; ++i) theirs += XsltprocSeconds(sheet, source, output);
  // For example, 10 iterations totalling 2 s against 3 xsltproc runs totalling 0.6 s give 0.2 /
  // 0.2 = 1.
  state.counters["Ratio"] = theirs > 0 ? (ours / static_cast<double>(state.iterations())) / (theirs / kRuns) : 0;
  state.counters["xsltproc_ms"] = theirs * 1000 / kRuns;
  return produced;
}

}  // namespace wendrel::bench
