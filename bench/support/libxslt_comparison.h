// Our work timed beside libxslt doing the same work on the same files in the same run: libxslt through its
// C API in this process, as xsltproc runs it but without starting a process, the two sides taking turns.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <functional>

namespace wendrel::bench {

// One libxslt run of sheet over source with xsltproc's parse options: the result is written to the output
// file, or into memory when output is empty, and everything freed. The length of the result; 0 when the run
// fails.
std::size_t RunLibxslt(const std::filesystem::path& sheet, const std::filesystem::path& source,
                       const std::filesystem::path& output = {});

// Runs work and RunLibxslt in turns over the state's iterations, only work's turns timed as the iteration;
// sets the Ratio counter (our time over libxslt's, below 1: faster) and libxslt_ms. Skips with failure when
// the last run of either gave 0. Returns what the last run of work gave.
std::size_t RunBesideLibxslt(benchmark::State& state, const std::function<std::size_t()>& work,
                             const std::filesystem::path& sheet, const std::filesystem::path& source,
                             const char* failure, const std::filesystem::path& output = {});

}  // namespace wendrel::bench
