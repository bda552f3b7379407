// Our work timed beside libxslt doing the same work on the same files in the same run: libxslt through its
// C API in this process, as xsltproc runs it but without starting a process, the two sides taking turns.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <functional>

namespace wendrel::bench {

// How RunLibxslt writes the result: into the file, or into memory when it is empty; unindented when indent is
// false, whatever the sheet says.
struct LibxsltOutput {
  std::filesystem::path file;
  bool indent = true;
};

// What one libxslt run gave.
struct LibxsltResult {
  std::size_t length = 0;  // of the result written; 0 when the run failed
  bool html = false;       // written by the html output method
};

// One libxslt run of sheet over source with xsltproc's parse options, the result written as output says and
// everything freed.
LibxsltResult RunLibxslt(const std::filesystem::path& sheet, const std::filesystem::path& source,
                         const LibxsltOutput& output = {});

// Runs work and RunLibxslt in turns over the state's iterations, only work's turns timed as the iteration;
// sets the Ratio counter (our time over libxslt's, below 1: faster) and libxslt_ms. Skips with failure when
// the last run of either gave 0. Returns what the last run of work gave.
std::size_t RunBesideLibxslt(benchmark::State& state, const std::function<std::size_t()>& work,
                             const std::filesystem::path& sheet, const std::filesystem::path& source,
                             const char* failure, const std::filesystem::path& output = {});

}  // namespace wendrel::bench
