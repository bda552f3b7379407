#include "bench/support/memory_in_use.h"

#include <malloc.h>

#include "xml/node_arena.h"

namespace wendrel::bench {

std::size_t MemoryInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd + xml::detail::NodeArena::MappedBytes();
}

}  // namespace wendrel::bench
