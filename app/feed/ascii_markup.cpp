/*
 * Turns UTF-16 markup into single bytes. Runs of code units up to 0xFF are copied as they are, and
 * each other character becomes a decimal character reference.
 */
#include "app/feed/ascii_markup.h"

#include <algorithm>

namespace wendrel::app {

void AppendAsciiMarkup(std::u16string_view markup, std::string& bytes) {
  const auto beyondByte = [](char16_t c) { return c > 0xFF; };
  for (auto run = markup.begin(); run != markup.end();) {
    // Runs of single-byte characters, nearly all of the markup, are copied in one go.
    const auto end = std::find_if(run, markup.end(), beyondByte);
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(end - run));
    std::transform(run, end, bytes.begin() + static_cast<std::ptrdiff_t>(start),
                   [](char16_t c) { return static_cast<char>(c); });
    if (end == markup.end()) break;
    char32_t c = *end;
    run = end + 1;
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x1F600,
    // written "&#128512;". An unpaired surrogate is written as a reference to its own code unit.
    if (c >= 0xD800 && c < 0xDC00 && run != markup.end() && *run >= 0xDC00 && *run < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (*run++ - 0xDC00);
    bytes += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
  }
}

}  // namespace wendrel::app
