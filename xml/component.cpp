#include "xml/component.h"

#include <array>
#include <charconv>

namespace wendrel::xml {
namespace {

constexpr int kVersionNumber = 25300;  // shown as the version number divided by 10000
constexpr int kVersionDecimals = 4;
constexpr std::size_t kVersionWidth = 5;

}  // namespace

std::u16string TXpComponent::Version() const {
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), kVersionNumber / 10000.0,
                                    std::chars_format::fixed, kVersionDecimals);
  std::u16string text(digits.data(), result.ptr);
  if (text.size() < kVersionWidth) text.insert(0, kVersionWidth - text.size(), u' ');
  return text;
}

void TXpComponent::SetVersion(const std::u16string& /*value*/) {
  // The version is a property of the library, not of a component instance.
}

}  // namespace wendrel::xml
