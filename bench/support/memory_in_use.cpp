/*
 * Reads the process's memory figures: allocator totals from glibc's mallinfo2 plus the node
 * arena's mapped bytes, and resident pages from /proc/self/statm.
 */
#include "bench/support/memory_in_use.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include "xml/node_arena.h"

namespace wendrel::bench {

std::size_t MemoryInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + xml::detail::NodeArena::MappedBytes();
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  // The first field of statm is the total size in pages; only the second, resident pages, is kept.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace wendrel::bench
