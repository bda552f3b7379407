#include "xml/char_encoding.h"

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
  if (name == u"UTF-16") return ceUTF16LE;
  if (name == u"ISO-8859-1") return ceISO88591;
  return ceUTF8;
}

}  // namespace wendrel::xml
