// What the memory figures of the benchmarks count.
#pragma once

#include <cstddef>

namespace wendrel::bench {

// Bytes the process holds for its data: the heap's allocations, and the node memory our documents map apart
// from the heap. The difference across a piece of work is what that work keeps.
std::size_t MemoryInUse();

// The process's resident bytes now: what it holds of the machine's memory, the heap's free pages included.
std::size_t ResidentBytes();

}  // namespace wendrel::bench
