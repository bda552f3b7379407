/*
 * Grows, edits and tears down a reference array that holds one node inline until a second arrives,
 * then moves to a heap block. begin() picks the slot by capacity_, so capacity_ and slots_.many
 * always change together. The destructor takes the content out before releasing it.
 */
#include "xml/node_refs_detail.h"

#include <algorithm>
#include <utility>

#include "xml/node.h"

namespace wendrel::xml::detail {

void NodeRefs::reserve(uint32_t count) {
  // The inline slot counts as a capacity of one, so reserve(1) on an inline array does nothing.
  if (count <= std::max<uint32_t>(capacity_, 1)) return;
  auto* block = static_cast<Ref<TXpNode>*>(::operator new(sizeof(Ref<TXpNode>) * count));
  Ref<TXpNode>* old = begin();
  // Every new slot is constructed, with moved entries first and null ones after, so all slots up
  // to capacity hold a reference.
  for (uint32_t i = 0; i < count; ++i) new (block + i) Ref<TXpNode>(i < size_ ? std::move(old[i]) : nullptr);
  if (capacity_) {
    for (uint32_t i = 0; i < capacity_; ++i) old[i].~Ref();
    ::operator delete(old);
  } else {
    slots_.one.~Ref();
  }
  slots_.many = block;
  capacity_ = count;
}

void NodeRefs::push_back(TXpNode* node) {
  // The array is full at one inline slot or at capacity_ heap slots; growth goes from 1 to 4, then
  // from 4 to 8.
  if (size_ == std::max<uint32_t>(capacity_, 1)) reserve(std::max<uint32_t>(4, capacity_ * 2));
  begin()[size_++] = Ref<TXpNode>(node);
}

void NodeRefs::insert(uint32_t index, TXpNode* node) {
  if (size_ == std::max<uint32_t>(capacity_, 1)) reserve(std::max<uint32_t>(4, capacity_ * 2));
  Ref<TXpNode>* slots = begin();
  std::move_backward(slots + index, slots + size_, slots + size_ + 1);
  slots[index] = Ref<TXpNode>(node);
  ++size_;
}

Ref<TXpNode> NodeRefs::erase(uint32_t index) {
  Ref<TXpNode>* slots = begin();
  Ref<TXpNode> removed = std::move(slots[index]);
  std::move(slots + index + 1, slots + size_, slots + index);
  --size_;
  return removed;
}

NodeRefs::~NodeRefs() { Release(Take()); }

NodeRefs::Taken NodeRefs::Take() {
  Taken taken;
  taken.size = std::exchange(size_, 0);
  if (capacity_) {
    taken.many = slots_.many;
    taken.capacity = std::exchange(capacity_, 0);
    new (&slots_.one) Ref<TXpNode>();
  } else {
    taken.one = std::move(slots_.one);
  }
  return taken;
}

void NodeRefs::Release(Taken taken) {
  if (!taken.many) return;  // the single node goes with taken.one
  for (uint32_t i = 0; i < taken.capacity; ++i) taken.many[i].~Ref();
  ::operator delete(taken.many);
}

}  // namespace wendrel::xml::detail
