#pragma once

#include <cstdint>

#include "xml/char_encoding.h"

namespace wendrel::xml {

// The byte format of a character filter.
enum TXpStreamFormat : std::uint8_t {
  sfUTF8 = 0,
  sfUTF16LE = 1,
  sfUTF16BE = 2,
  sfISO88591 = 3,
  // Input only: feeds that declare windows-1252 use its bytes 80-9F for quotes, dashes and the
  // euro sign.
  sfWindows1252 = 4,
};

// ceUTF8, ceUTF16LE and ceUTF16BE map to their formats; every other value to sfISO88591.
TXpStreamFormat XpCharEncodingToStreamFormat(TXpCharEncoding encoding);
// The reverse; formats without an encoding of their own give ceUnknown.
TXpCharEncoding XpStreamFormatToCharEncoding(TXpStreamFormat format);

}  // namespace wendrel::xml
