#include "xml/char_encoding.h"

#include "platform/text_kit.h"

namespace wendrel::xml {

std::u16string XpCharEncodingToName(TXpCharEncoding encoding) {
  switch (encoding) {
    case ceUTF8: return u"UTF-8";
    case ceUTF16LE:
    case ceUTF16BE: return u"UTF-16";
    case ceISO88591: return u"ISO-8859-1";
    case ceUnknown: break;
  }
  return u"Unknown";
}

TXpCharEncoding XpNameToCharEncoding(std::u16string_view name) {
  // Encoding names are case-insensitive: "iso-8859-1" names the same encoding as "ISO-8859-1".
  if (platform::EqualsIgnoringCase(name, u"UTF-16")) return ceUTF16LE;
  if (platform::EqualsIgnoringCase(name, u"ISO-8859-1")) return ceISO88591;
  return ceUTF8;
}

}  // namespace wendrel::xml
