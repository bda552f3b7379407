#pragma once

#include <cstdint>
#include <new>

#include "xml/ref.h"

namespace wendrel::xml {

class TXpNode;

namespace detail {

// The storage of node lists and attribute maps: an array of references that holds its first node in
// place and moves to a heap block only when a second one comes. Most elements of a parsed document
// have one child (their text) and most have no or one attribute, so most lists never allocate.
// Every slot up to the capacity holds a constructed (possibly empty) reference.
class NodeRefs {
 public:
  NodeRefs() { new (&slots_.one) Ref<TXpNode>(); }
  // Out of line: releasing a node needs the complete node class, which this header cannot include.
  ~NodeRefs();
  NodeRefs(const NodeRefs&) = delete;
  NodeRefs& operator=(const NodeRefs&) = delete;

  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Ref<TXpNode>* begin() { return capacity_ ? slots_.many : &slots_.one; }
  Ref<TXpNode>* end() { return begin() + size_; }
  const Ref<TXpNode>* begin() const { return capacity_ ? slots_.many : &slots_.one; }
  const Ref<TXpNode>* end() const { return begin() + size_; }
  Ref<TXpNode>& operator[](uint32_t index) { return begin()[index]; }
  const Ref<TXpNode>& operator[](uint32_t index) const { return begin()[index]; }

  void reserve(uint32_t count);
  void push_back(TXpNode* node);
  void insert(uint32_t index, TXpNode* node);
  // Moves the node out of its slot and closes the gap.
  Ref<TXpNode> erase(uint32_t index);

  // The whole content, taken out at once: the array is empty before any node is let go.
  struct Taken {
    Ref<TXpNode> one;
    Ref<TXpNode>* many = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
    Ref<TXpNode>* begin() { return many ? many : &one; }
    Ref<TXpNode>* end() { return begin() + size; }
  };
  Taken Take();
  // Releases the nodes of taken content and frees its block.
  static void Release(Taken taken);

 private:
  union Slots {
    Slots() {}
    ~Slots() {}
    Ref<TXpNode> one;    // while capacity_ is 0: at most one node
    Ref<TXpNode>* many;  // otherwise: capacity_ slots on the heap
  } slots_;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace detail
}  // namespace wendrel::xml
