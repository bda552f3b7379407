#include "xml/shared_name.h"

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

// Hashes four units at a time: names are short, and a hash unit by unit made its chain of multiplications
// the cost of every node's creation.
std::size_t SlotOf(std::u16string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = text.size();
  const char16_t* unit = text.data();
  std::size_t left = text.size();
  for (; left >= 4; left -= 4, unit += 4) {
    std::uint64_t word = 0;
    std::memcpy(&word, unit, sizeof word);
    hash = (hash ^ word) * kMultiplier;
  }
  std::uint64_t word = 0;
  std::memcpy(&word, unit, left * sizeof(char16_t));
  hash = (hash ^ word) * kMultiplier;
  return static_cast<std::size_t>(hash >> 40) & (kSlots - 2);
}

}  // namespace

Ref<SharedName> SharedName::Of(std::u16string_view text) {
  thread_local std::array<Ref<SharedName>, kSlots> cache;
  const auto holds = [&](const Ref<SharedName>& slot) {
    if (!slot) return false;
    const std::u16string& held = slot->Text();
    return held.size() == text.size() && std::memcmp(held.data(), text.data(), text.size() * sizeof(char16_t)) == 0;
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
