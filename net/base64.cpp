/*
 * Encodes bytes as standard Base64, turning each three bytes into four characters and padding a
 * last one or two bytes with '=' up to four.
 */
#include "net/base64_detail.h"

#include <cstdint>

namespace wendrel::net {

std::string Base64Encode(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  const auto byteAt = [data](std::size_t k) { return std::uint32_t{static_cast<std::uint8_t>(data[k])}; };
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t n = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t left = data.size() - i;
  if (left > 0) {
    std::uint32_t n = byteAt(i) << 16;
    if (left == 2) n |= byteAt(i + 1) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    // Two bytes left, as in 'Ma': n = 0x4D6100 gives T, W, E and then one '='; one byte left gives
    // two '='.
    out += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace wendrel::net
