// The start-up weight of the XML library: the peak resident memory of a program that parses one small feed
// and ends (xml_small_parse), beside the same program over libxml2 and an empty C++ program. Each iteration
// starts the program afresh through xml_peak_rss; peak_rss_mib is the largest high-water mark of the runs and
// over_empty_mib what the program adds to the empty one.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

extern char** environ;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// The peak resident bytes of one run of program, as xml_peak_rss reports them; -1 when it failed.
double PeakBytesOfRun(const char* program) {
  int output[2];
  if (::pipe(output) != 0) return -1;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_addclose(&actions, output[0]);
  char* const argv[] = {const_cast<char*>(WENDREL_PEAK_RSS), const_cast<char*>(program), nullptr};
  pid_t launcher = 0;
  const bool started = ::posix_spawn(&launcher, WENDREL_PEAK_RSS, &actions, nullptr, argv, environ) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; started && (n = ::read(output[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(output[0]);
  int status = 0;
  if (!started || ::waitpid(launcher, &status, 0) != launcher || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return std::stod(text) * 1024;  // the launcher counts KiB
}

void BM_StartupWeight(benchmark::State& state, const char* program) {
  double peak = 0;
  for (auto _ : state) {
    const double bytes = PeakBytesOfRun(program);
    if (bytes < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    peak = std::max(peak, bytes);
  }
  state.counters["peak_rss_mib"] = peak / kMiB;
  if (const double empty = PeakBytesOfRun(WENDREL_EMPTY_PROGRAM); empty > 0)
    state.counters["over_empty_mib"] = (peak - empty) / kMiB;
}

BENCHMARK_CAPTURE(BM_StartupWeight, Ours, WENDREL_SMALL_PARSE)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupWeight, Libxml2, WENDREL_SMALL_PARSE_LIBXML2)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupWeight, Empty, WENDREL_EMPTY_PROGRAM)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
