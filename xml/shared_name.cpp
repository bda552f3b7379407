#include "xml/shared_name_detail.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wendrel::xml::detail {

namespace {

// The names met last, by hash, in pairs of slots, the one met last first: a hit in either slot of its
// pair shares the name, a miss drops the second and puts the new name first. Two names that share a pair
// and alternate (as element names of one document do) thus both stay. Being bounded, the
// cache keeps few names alive however many different ones a document holds.
constexpr std::size_t kSlots = 512;

// Four units of text as one word.
std::uint64_t WordAt(const char16_t* units) {
  std::uint64_t word = 0;
  std::memcpy(&word, units, sizeof word);
  return word;
}

// The last units that do not fill a word of four, ahead of an end that is size units in: a word that
// overlaps the one before when there is one, the units alone otherwise.
std::uint64_t TailWord(const char16_t* end, std::size_t size) {
  if (size >= 4) return WordAt(end - 4);
  const char16_t* start = end - size;
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < size; ++i) word |= std::uint64_t{start[i]} << (16 * i);
  return word;
}

// Hashes four units at a time: names are short, and a hash unit by unit made its chain of multiplications
// the cost of every node's creation.
std::size_t SlotOf(std::u16string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = text.size();
  const char16_t* unit = text.data();
  for (std::size_t left = text.size(); left >= 4; left -= 4, unit += 4) hash = (hash ^ WordAt(unit)) * kMultiplier;
  hash = (hash ^ TailWord(text.data() + text.size(), text.size())) * kMultiplier;
  return static_cast<std::size_t>(hash >> 40) & (kSlots - 2);
}

// Compares texts of one size a word at a time (a call of memcmp costs more than such short names).
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t size) {
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    if (WordAt(a + i) != WordAt(b + i)) return false;
  }
  return TailWord(a + size, size) == TailWord(b + size, size);
}

}  // namespace

Ref<SharedName> SharedName::Of(std::u16string_view text) {
  thread_local std::array<Ref<SharedName>, kSlots> cache;
  const auto holds = [&](const Ref<SharedName>& slot) {
    if (!slot) return false;
    const std::u16string& held = slot->Text();
    return held.size() == text.size() && SameUnits(held.data(), text.data(), text.size());
  };
  const std::size_t pair = SlotOf(text);
  Ref<SharedName>& first = cache[pair];
  if (holds(first)) return first;
  Ref<SharedName>& second = cache[pair + 1];
  if (holds(second)) {
    first.swap(second);
    return first;
  }
  second = std::move(first);
  first = Ref<SharedName>::Adopt(new SharedName(text));
  return first;
}

}  // namespace wendrel::xml::detail
