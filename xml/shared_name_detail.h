#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "xml/ref.h"

namespace wendrel::xml::detail {

// A node name, shared by the nodes that bear it: a document repeats a few names over and over, so each
// node holds a pointer instead of a string of its own. Names come from a small cache of the calling
// thread; the count is atomic because nodes of documents on different threads may share a name.
class SharedName {
 public:
  static Ref<SharedName> Of(std::u16string_view text);

  const std::u16string& Text() const { return text_; }
  void AddRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  explicit SharedName(std::u16string_view text) : text_(text) {}

  std::atomic<int> refCount_{1};
  const std::u16string text_;
};

}  // namespace wendrel::xml::detail
