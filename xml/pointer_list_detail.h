#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wendrel::xml {

// A growable array of borrowed pointers. Capacity grows in steps of 64 slots; the list never frees what
// its slots point to. Out-of-range indexes are ignored by writers and answer nullptr to readers.
class TXpPointerList {
 public:
  static constexpr int32_t kGrowBy = 64;

  TXpPointerList();

  int32_t Add(void* pointer);
  bool Append(void* pointer);
  void Insert(void* pointer, int32_t index);
  void Delete(int32_t index);
  void Clear();
  void Grow();

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return static_cast<int32_t>(slots_.size()); }
  void* GetPointer(int32_t index) const;
  void SetPointer(int32_t index, void* pointer);
  void SetCount(int32_t count);
  void SetCapacity(int32_t capacity);
  void Assign(const TXpPointerList& source);

 private:
  bool InRange(int32_t index) const { return index >= 0 && index < count_; }
  // The position in slots_ of an index already checked to be in range.
  static std::size_t Slot(int32_t index) { return static_cast<std::size_t>(index); }

  std::vector<void*> slots_;  // size() is the capacity; slots at and beyond count_ hold nullptr
  int32_t count_ = 0;
};

}  // namespace wendrel::xml
