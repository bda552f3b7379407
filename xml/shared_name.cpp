#include "xml/shared_name.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wendrel::xml::detail {

namespace {

// The names met last, by hash: a hit shares the name, a miss replaces the slot's name. Being bounded,
// the cache keeps few names alive however many different ones a document holds.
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
  return static_cast<std::size_t>(hash >> 40) & (kSlots - 1);
}

}  // namespace

Ref<SharedName> SharedName::Of(std::u16string_view text) {
  thread_local std::array<Ref<SharedName>, kSlots> cache;
  Ref<SharedName>& slot = cache[SlotOf(text)];
  const auto same = [&] {
    const std::u16string& held = slot->Text();
    return held.size() == text.size() && std::memcmp(held.data(), text.data(), text.size() * sizeof(char16_t)) == 0;
  };
  if (!slot || !same()) slot = Ref<SharedName>::Adopt(new SharedName(text));
  return slot;
}

}  // namespace wendrel::xml::detail
