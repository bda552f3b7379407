#include "app/store/stored_markup.h"

#include "app/feed/ascii_markup.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/xml_writer.h"

namespace wendrel::app {

void AppendFormattedMarkup(const xml::TXpElement& root, std::string& bytes) {
  xml::TXpDocument* document = root.GetOwnerDocument();
  const bool formatted = document && document->FormattedOutput;
  if (document) document->FormattedOutput = true;
  // The markup is measured first, so that the bytes get their room at once: grown as they come, a big
  // file's text would need its old and its doubled room side by side.
  std::size_t size = 0;
  xml::XpStreamXmlText(root, xml::ceUnknown, [&size](std::u16string_view piece) { size += piece.size(); });
  bytes.reserve(bytes.size() + size);
  xml::XpStreamXmlText(root, xml::ceUnknown, [&bytes](std::u16string_view piece) { AppendAsciiMarkup(piece, bytes); });
  if (document) document->FormattedOutput = formatted;
}

std::string FormattedMarkup(const xml::TXpElement& root) {
  std::string bytes;
  AppendFormattedMarkup(root, bytes);
  return bytes;
}

}  // namespace wendrel::app
