#pragma once

#include <zlib.h>

#include <cstdio>
#include <string>
#include <string_view>

// Bodies in the codings an HTTP answer may name, made for the tests' scripted answers.
namespace wendrel::app::testing {

enum class Deflated { Gzip, Zlib, Raw };

// The bytes deflated in one go, inside the wrapper asked for.
inline std::string Deflate(std::string_view bytes, Deflated wrapper) {
  const int windowBits = wrapper == Deflated::Gzip   ? 16 + MAX_WBITS
                         : wrapper == Deflated::Zlib ? MAX_WBITS
                                                     : -MAX_WBITS;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The bytes in the chunked transfer coding, in chunks of at most `chunk` bytes, ended by the last chunk.
inline std::string Chunked(std::string_view bytes, std::size_t chunk) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::string_view piece = bytes.substr(at, chunk);
    char size[20];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out.append(size).append(piece).append("\r\n");
  }
  return out + "0\r\n\r\n";
}

}  // namespace wendrel::app::testing
