#pragma once

#include <cstdint>

namespace wendrel::xslt {

// Keeps a transformation from running the calling thread's stack over: a style sheet may nest instructions
// and templates far deeper than any count of templates alone bounds. Deep enough is the point where only a
// reserve of the stack is left for evaluating expressions and writing the result.
class TXpStackGuard {
 public:
  // Learns the stack of the calling thread; Exhausted answers False until this is called.
  void Arm();
  // True when the caller's frame lies within the reserve.
  bool Exhausted() const {
    return limit_ != 0 && reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < limit_;
  }

 private:
  std::uintptr_t limit_ = 0;  // lowest frame address allowed; stacks grow downwards
};

}  // namespace wendrel::xslt
