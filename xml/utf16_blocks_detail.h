#pragma once

#include <cstdint>
#include <cstring>

namespace wendrel::xml::detail {

// Eight UTF-16 units as one of the compiler's vectors (a single register where the machine has them), so that
// a run of plain text is checked and converted eight units at a time.
using TUnits8 = std::uint16_t __attribute__((vector_size(16)));

inline TUnits8 LoadUnits8(const char16_t* units) {
  TUnits8 block;
  std::memcpy(&block, units, sizeof block);
  return block;
}

// Whether any of the eight lanes is not zero.
template <typename Lanes>
bool AnyLane(Lanes lanes) {
  static_assert(sizeof(Lanes) == 16);
  std::uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace wendrel::xml::detail
