#include "xslt/stack_guard.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace wendrel::xslt {

void TXpStackGuard::Arm() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && lowest && size > 0) {
    // A quarter of the stack, and at least 256 KiB of it, stays for the work inside one instruction.
    const std::size_t reserve = std::min(size / 2, std::max<std::size_t>(size / 4, 256u << 10));
    limit_ = reinterpret_cast<std::uintptr_t>(lowest) + reserve;
  }
  pthread_attr_destroy(&attributes);
}

}  // namespace wendrel::xslt
