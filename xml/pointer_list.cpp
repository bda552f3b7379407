#include "xml/pointer_list.h"

#include <algorithm>

namespace wendrel::xml {

TXpPointerList::TXpPointerList() : FSlots(kGrowBy, nullptr) {}

int32_t TXpPointerList::Add(void* pointer) {
  if (FCount == GetCapacity()) Grow();
  FSlots[FCount] = pointer;
  return FCount++;
}

bool TXpPointerList::Append(void* pointer) {
  Add(pointer);
  return true;
}

void TXpPointerList::Insert(void* pointer, int32_t index) {
  if (index < 0) return;
  // An index past the end appends: there is no slot to open beyond the count.
  if (index >= FCount) {
    Add(pointer);
    return;
  }
  if (FCount == GetCapacity()) Grow();
  std::move_backward(FSlots.begin() + index, FSlots.begin() + FCount, FSlots.begin() + FCount + 1);
  FSlots[index] = pointer;
  ++FCount;
}

void TXpPointerList::Delete(int32_t index) {
  if (!InRange(index)) return;
  std::move(FSlots.begin() + index + 1, FSlots.begin() + FCount, FSlots.begin() + index);
  FSlots[--FCount] = nullptr;
}

void TXpPointerList::Clear() {
  std::fill(FSlots.begin(), FSlots.end(), nullptr);
  FCount = 0;
}

void TXpPointerList::Grow() { SetCapacity(GetCapacity() + kGrowBy); }

void* TXpPointerList::GetPointer(int32_t index) const { return InRange(index) ? FSlots[index] : nullptr; }

void TXpPointerList::SetPointer(int32_t index, void* pointer) {
  if (InRange(index)) FSlots[index] = pointer;
}

void TXpPointerList::SetCount(int32_t count) {
  if (count < 0) return;
  if (count > GetCapacity()) SetCapacity(count);
  // Slots hidden by a smaller count are cleared so that they read as nullptr when shown again.
  std::fill(FSlots.begin() + std::min(count, FCount), FSlots.begin() + std::max(count, FCount), nullptr);
  FCount = count;
}

void TXpPointerList::SetCapacity(int32_t capacity) {
  if (capacity < FCount || capacity == GetCapacity()) return;
  FSlots.resize(capacity, nullptr);
}

void TXpPointerList::Assign(const TXpPointerList& source) {
  if (&source == this) return;
  Clear();
  for (int32_t i = 0; i < source.GetCount(); ++i) Append(source.GetPointer(i));
}

}  // namespace wendrel::xml
