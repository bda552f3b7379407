#include "xml/shared_name.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace wendrel::xml::detail {

namespace {

// The names met last, by hash: a hit shares the name, a miss replaces the slot's name. Being bounded,
// the cache keeps few names alive however many different ones a document holds.
constexpr std::size_t kSlots = 512;

std::size_t SlotOf(std::u16string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char16_t c : text) hash = (hash ^ c) * 16777619u;
  return (hash ^ (hash >> 15)) & (kSlots - 1);
}

}  // namespace

Ref<SharedName> SharedName::Of(std::u16string_view text) {
  thread_local std::array<Ref<SharedName>, kSlots> cache;
  Ref<SharedName>& slot = cache[SlotOf(text)];
  if (!slot || slot->Text() != text) slot = Ref<SharedName>::Adopt(new SharedName(text));
  return slot;
}

}  // namespace wendrel::xml::detail
