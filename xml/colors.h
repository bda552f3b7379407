#pragma once

#include <cstdint>
#include <string_view>

namespace wendrel::xml {

// Reads a colour name ("AliceBlue", case ignored) or a hash form ("#FF8000") into its red, green
// and blue components and answers the colour value b << 16 | g << 8 | r. An unknown name, the
// empty text and a hash pair that is missing or not hexadecimal give 0 for what they stand for.
std::uint32_t XpColorNameToRGB(std::u16string_view name, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);

}  // namespace wendrel::xml
