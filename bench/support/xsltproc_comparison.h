// Our work timed beside an xsltproc process doing the same work on the same files in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <functional>

namespace wendrel::bench {

// The wall time of one xsltproc run of sheet over source, its process start included; 0 when it fails.
double XsltprocSeconds(const std::filesystem::path& sheet, const std::filesystem::path& source,
                       const std::filesystem::path& output = "/dev/null");

// Times work over the state's iterations, then xsltproc three times; sets the Ratio counter (our time over
// xsltproc's, below 1: faster) and xsltproc_ms. Skips with failure when the last run of work gave 0.
// Returns what the last run of work gave.
std::size_t RunBesideXsltproc(benchmark::State& state, const std::function<std::size_t()>& work,
                              const std::filesystem::path& sheet, const std::filesystem::path& source,
                              const char* failure, const std::filesystem::path& output = "/dev/null");

}  // namespace wendrel::bench
