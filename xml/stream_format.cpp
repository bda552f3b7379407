/*
 * Maps between character encodings and stream byte formats. The two maps agree on UTF-8, both
 * UTF-16 orders and ISO-8859-1. ceUnknown becomes sfISO88591, and sfWindows1252 becomes ceUnknown.
 */
#include "xml/stream_format.h"

namespace wendrel::xml {

TXpStreamFormat XpCharEncodingToStreamFormat(TXpCharEncoding encoding) {
  switch (encoding) {
    case ceUTF8: return sfUTF8;
    case ceUTF16LE: return sfUTF16LE;
    case ceUTF16BE: return sfUTF16BE;
    case ceUnknown:
    case ceISO88591: break;
  }
  return sfISO88591;
}

TXpCharEncoding XpStreamFormatToCharEncoding(TXpStreamFormat format) {
  switch (format) {
    case sfUTF8: return ceUTF8;
    case sfUTF16LE: return ceUTF16LE;
    case sfUTF16BE: return ceUTF16BE;
    case sfISO88591: return ceISO88591;
    case sfWindows1252: break;
  }
  return ceUnknown;
}

}  // namespace wendrel::xml
