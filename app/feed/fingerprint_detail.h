#pragma once

#include <cstdint>
#include <string_view>

namespace wendrel::app {

// 64-bit FNV-1a: a short fingerprint of text that stays the same from build to build and machine to machine,
// so that it may stand in files and tables.
inline std::uint64_t Fingerprint(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace wendrel::app
