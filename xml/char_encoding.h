#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wendrel::xml {

// Encoding of the published interfaces (a document model's output character set, the output
// filters' encoding).
enum TXpCharEncoding : std::uint8_t {
  ceUnknown = 0,
  ceUTF8 = 1,
  ceUTF16LE = 2,
  ceUTF16BE = 3,
  ceISO88591 = 4,
};

// "Unknown", "UTF-8", "UTF-16" (both byte orders) or "ISO-8859-1".
std::u16string XpCharEncodingToName(TXpCharEncoding encoding);
// Without regard to case: "UTF-16" gives ceUTF16LE, "ISO-8859-1" ceISO88591; every other name, the empty
// one included, gives ceUTF8.
TXpCharEncoding XpNameToCharEncoding(std::u16string_view name);

}  // namespace wendrel::xml
