/*
 * Keeps an ordered list of untyped pointers in a vector of slots, of which the first count_ are in
 * use and the others are kept at nullptr. A full list grows by kGrowBy slots; Insert and Delete
 * shift the tail by one slot, and SetCount shows or hides slots.
 */
#include "xml/pointer_list_detail.h"

#include <algorithm>

namespace wendrel::xml {

TXpPointerList::TXpPointerList() : slots_(kGrowBy, nullptr) {}

// Answers the index the pointer was stored at, which is the old count.
int32_t TXpPointerList::Add(void* pointer) {
  if (count_ == GetCapacity()) Grow();
  slots_[Slot(count_)] = pointer;
  return count_++;
}

bool TXpPointerList::Append(void* pointer) {
  Add(pointer);
  return true;
}

void TXpPointerList::Insert(void* pointer, int32_t index) {
  // A negative index is ignored.
  if (index < 0) return;
  // An index past the end appends: there is no slot to open beyond the count.
  if (index >= count_) {
    Add(pointer);
    return;
  }
  if (count_ == GetCapacity()) Grow();
  std::move_backward(slots_.begin() + index, slots_.begin() + count_, slots_.begin() + count_ + 1);
  slots_[Slot(index)] = pointer;
  ++count_;
}

void TXpPointerList::Delete(int32_t index) {
  if (!InRange(index)) return;
  // Closes the gap, then clears the slot the last pointer left.
  std::move(slots_.begin() + index + 1, slots_.begin() + count_, slots_.begin() + index);
  slots_[Slot(--count_)] = nullptr;
}

void TXpPointerList::Clear() {
  std::fill(slots_.begin(), slots_.end(), nullptr);
  count_ = 0;
}

void TXpPointerList::Grow() { SetCapacity(GetCapacity() + kGrowBy); }

void* TXpPointerList::GetPointer(int32_t index) const { return InRange(index) ? slots_[Slot(index)] : nullptr; }

void TXpPointerList::SetPointer(int32_t index, void* pointer) {
  if (InRange(index)) slots_[Slot(index)] = pointer;
}

void TXpPointerList::SetCount(int32_t count) {
  if (count < 0) return;
  if (count > GetCapacity()) SetCapacity(count);
  // Slots hidden by a smaller count are cleared so that they read as nullptr when shown again.
  std::fill(slots_.begin() + std::min(count, count_), slots_.begin() + std::max(count, count_), nullptr);
  count_ = count;
}

void TXpPointerList::SetCapacity(int32_t capacity) {
  // A capacity below the count is refused, so no pointer in use is cut off.
  if (capacity < count_ || capacity == GetCapacity()) return;
  slots_.resize(Slot(capacity), nullptr);
}

void TXpPointerList::Assign(const TXpPointerList& source) {
  // Without this check, Clear would empty the source before any of it was copied.
  if (&source == this) return;
  Clear();
  for (int32_t i = 0; i < source.GetCount(); ++i) Append(source.GetPointer(i));
}

}  // namespace wendrel::xml
