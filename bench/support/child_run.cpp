/*
 * Runs one piece of work in a forked child and sends its measurements back through a pipe. In the
 * child, MeasureAndExit makes the work folder, runs the warm-up, trims the heap and resets the
 * high-water mark. It then times the work and takes the peak from /proc/self/status. It writes the
 * ChildRun as raw bytes and calls _exit. The parent reads exactly sizeof(ChildRun) bytes and reaps
 * the child. A failed pipe, a failed fork or a short read gives an empty ChildRun.
 */
#include "bench/support/child_run.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/support/work_files.h"

namespace wendrel::bench {

namespace {

// The process's resident bytes now (VmRSS) or at their highest (VmHWM).
long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::stol(line.substr(std::strlen(field))) * 1024;
  return 0;
}

// Lowers the process's high-water mark to its resident bytes now; a forked child starts with the mark its
// parent's resident pages gave it.
void ResetHighWaterMark() { std::ofstream("/proc/self/clear_refs") << "5"; }

[[noreturn]] void MeasureAndExit(int channel, std::string_view folderPrefix, const ChildWork& work,
                                 const ChildWork& warmUp) {
  ChildRun run;
  {
    const WorkFolder folder(folderPrefix);
    if (warmUp) warmUp(folder.Path());
    ::malloc_trim(0);
    ResetHighWaterMark();
    const long before = StatusBytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    run.done = work(folder.Path());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakBytes = static_cast<double>(StatusBytes("VmHWM:") - before);
  }
  // The exit status tells whether the whole record was written.
  const ssize_t written = ::write(channel, &run, sizeof run);
  ::_exit(written == static_cast<ssize_t>(sizeof run) ? 0 : 1);
}

}  // namespace

ChildRun RunInChild(std::string_view folderPrefix, const ChildWork& work, const ChildWork& warmUp) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    MeasureAndExit(pipeEnds[1], folderPrefix, work, warmUp);
  }
  ::close(pipeEnds[1]);
  ChildRun run;
  // A failed fork (child < 0) reads nothing.
  const ssize_t read = child > 0 ? ::read(pipeEnds[0], &run, sizeof run) : 0;
  ::close(pipeEnds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return read == static_cast<ssize_t>(sizeof run) ? run : ChildRun{};
}

}  // namespace wendrel::bench
