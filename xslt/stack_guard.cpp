#include "xslt/stack_guard_detail.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace wendrel::xslt {

namespace {

// The lowest frame address the calling thread's transformations may reach; 0 when its stack is unknown.
// Asking for the stack's bounds reads /proc/self/maps on the main thread, which costs as much as a small
// transformation, so each thread asks once.
std::uintptr_t ThreadStackLimit() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  std::uintptr_t limit = 0;
  void* lowest = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && lowest && size > 0) {
    // A quarter of the stack, and at least 256 KiB of it, stays for the work inside one instruction.
    const std::size_t reserve = std::min(size / 2, std::max<std::size_t>(size / 4, 256u << 10));
    limit = reinterpret_cast<std::uintptr_t>(lowest) + reserve;
  }
  pthread_attr_destroy(&attributes);
  return limit;
}

}  // namespace

void TXpStackGuard::Arm() {
  thread_local const std::uintptr_t limit = ThreadStackLimit();
  limit_ = limit;
}

}  // namespace wendrel::xslt
