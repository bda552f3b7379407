/*
 * Converts between UTF-16 and UTF-8 strings. ASCII is copied unit for unit, and every other
 * character goes through the UCS-4 helpers, with U+FFFD replacing anything that fails to convert.
 * The byte buffers hold the sequence length in element 0 and the bytes from element 1 on.
 */
#include "xml/utf8_text.h"

#include <cstdint>

#include "xml/char_conversions_detail.h"

namespace wendrel::xml {
namespace {

constexpr char32_t kReplacementChar = 0xFFFD;

}  // namespace

std::string XpToUtf8(std::u16string_view text) {
  std::string out;
  // One output byte per input unit is a lower bound, since ASCII stays one byte and nothing
  // shrinks.
  out.reserve(text.size());
  TXpUtf8Buffer bytes{};
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < 0x80) {  // ASCII, nearly all of a feed's text, goes byte for byte
      out += static_cast<char>(text[i++]);
      continue;
    }
    // A unit at the end of the text gets 0 as its partner.
    const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
    char32_t ch = 0;
    bool secondUsed = false;
    if (!XpUtf16ToUcs4(text[i], next, ch, secondUsed)) ch = kReplacementChar;
    i += secondUsed ? 2 : 1;
    XpUcs4ToUtf8(ch, bytes);
    out.append(reinterpret_cast<const char*>(&bytes[1]), bytes[0]);
  }
  return out;
}

std::size_t XpDecodeUtf8At(std::string_view text, std::size_t pos, char32_t& ch) {
  // pos must lie inside text, because the lead byte is read unchecked.
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  if (lead < 0x80) {
    ch = lead;
    return 1;
  }
  const int length = XpUtf8SequenceLength(lead);
  // The whole sequence must fit: a three-byte lead two bytes before the end gives 0.
  if (length == 0 || text.size() - pos < static_cast<std::size_t>(length)) return 0;
  TXpUtf8Buffer bytes{};
  bytes[0] = static_cast<std::uint8_t>(length);
  for (std::size_t k = 0; k < static_cast<std::size_t>(length); ++k)
    bytes[k + 1] = static_cast<std::uint8_t>(text[pos + k]);
  return XpUtf8ToUcs4(bytes, length, ch) ? static_cast<std::size_t>(length) : 0;
}

void XpAppendUtf8(std::string& text, char32_t ch) {
  TXpUtf8Buffer bytes{};
  XpUcs4ToUtf8((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF ? kReplacementChar : ch, bytes);
  text.append(reinterpret_cast<const char*>(&bytes[1]), bytes[0]);
}

std::u16string XpFromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    char32_t ch = 0;
    const std::size_t length = XpDecodeUtf8At(text, i, ch);
    // A malformed sequence costs one byte, so that the characters after it survive.
    if (length == 0) ch = kReplacementChar;
    i += length == 0 ? 1 : length;
    XpAppendUcs4(out, ch);
  }
  return out;
}

}  // namespace wendrel::xml
