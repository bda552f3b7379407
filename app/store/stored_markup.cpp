#include "app/store/stored_markup.h"

#include <algorithm>

#include "xml/document.h"
#include "xml/element.h"
#include "xml/xml_writer.h"

namespace wendrel::app {

std::string AsciiMarkup(const std::u16string& markup) {
  // Markup of single-byte characters only, the usual case, is copied in one go.
  if (std::all_of(markup.begin(), markup.end(), [](char16_t c) { return c <= 0xFF; })) {
    std::string bytes(markup.size(), '\0');
    std::transform(markup.begin(), markup.end(), bytes.begin(), [](char16_t c) { return static_cast<char>(c); });
    return bytes;
  }
  std::string bytes;
  bytes.reserve(markup.size());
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
  return bytes;
}

std::string FormattedMarkup(const xml::TXpElement& root) {
  xml::TXpDocument* document = root.GetOwnerDocument();
  if (!document) return AsciiMarkup(xml::XpGetXmlText(root));
  bool formatted = document->FormattedOutput;
  document->FormattedOutput = true;
  std::u16string markup = xml::XpGetXmlText(root);
  document->FormattedOutput = formatted;
  return AsciiMarkup(markup);
}

}  // namespace wendrel::app
