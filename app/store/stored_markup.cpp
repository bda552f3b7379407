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
  xml::XpStreamXmlText(root, xml::ceUnknown, [&bytes](std::u16string_view piece) { AppendAsciiMarkup(piece, bytes); });
  if (document) document->FormattedOutput = formatted;
}

std::string FormattedMarkup(const xml::TXpElement& root) {
  std::string bytes;
  AppendFormattedMarkup(root, bytes);
  return bytes;
}

}  // namespace wendrel::app
