// A piece of work run once in a process forked for it, so that the memory it needs is measured apart from
// what the benchmark process did before.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace wendrel::bench {

struct ChildRun {
  double peakBytes = 0;  // the child's high-water mark less its resident bytes before the work began
  double seconds = 0;    // the work's wall time
  bool done = false;     // the work answered true
};

using ChildWork = std::function<bool(const std::filesystem::path& folder)>;

// Forks a child that makes a work folder (folderPrefix-<its process id>), runs the warm-up there if any,
// hands the heap's free memory back to the system and lowers its high-water mark to what it holds, then runs
// and measures the work and removes the folder. Memory the parent freed before the fork would otherwise be
// reused unseen, and the mark would start at what the parent held.
ChildRun RunInChild(std::string_view folderPrefix, const ChildWork& work, const ChildWork& warmUp = nullptr);

}  // namespace wendrel::bench
