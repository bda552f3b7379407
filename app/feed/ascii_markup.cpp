#include "app/feed/ascii_markup.h"

namespace wendrel::app {

void AppendAsciiMarkup(std::u16string_view markup, std::string& bytes) {
  for (std::size_t i = 0; i < markup.size(); ++i) {
    char32_t c = markup[i];
    if (c <= 0xFF) {
      bytes += static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < markup.size() && markup[i + 1] >= 0xDC00 && markup[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (markup[++i] - 0xDC00);
    bytes += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
  }
}

}  // namespace wendrel::app
