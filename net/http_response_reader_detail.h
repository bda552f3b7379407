#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wendrel::net {

// Cuts the bytes of an HTTP answer into header lines and body blocks, within fixed limits.
//
// Header lines go to the sink one by one (without their line end, which is passed beside them);
// the sink decides when the body starts (StartBody) and everything after that, including bytes
// already buffered, goes out in blocks of at most kMaxBlockBytes. Each block is followed in memory
// by a NUL byte beyond its length.
class HttpResponseReader {
 public:
  // Longest header line accepted, without its line end.
  static constexpr std::size_t kMaxLineBytes = 8192;
  // Longest header accepted, line ends included.
  static constexpr std::size_t kMaxHeaderBytes = 65536;
  static constexpr std::size_t kMaxBlockBytes = 8192;

  class Sink {
   public:
    virtual void HeaderLine(std::string_view line, std::string_view lineEnd) = 0;
    virtual void BodyBlock(const char* data, std::size_t len) = 0;

   protected:
    ~Sink() = default;
  };

  enum class Result { Ok, Overflow };

  explicit HttpResponseReader(Sink& sink) : sink_(sink) {}

  // Takes received bytes and hands out every complete line or block. Overflow when a header line
  // or the whole header exceeds its limit; the reader then holds nothing more.
  Result Feed(const char* data, std::size_t len);
  // From now on the bytes are body; safe inside HeaderLine.
  void StartBody() { inBody_ = true; }
  // Back to an empty header; safe inside the sink's calls (the rest of that feed is dropped).
  void Reset();

 private:
  void DeliverBody();

  Sink& sink_;
  std::string buffer_;
  std::size_t headerBytes_ = 0;
  bool inBody_ = false;
  std::uint64_t generation_ = 0;
  std::array<char, kMaxBlockBytes + 1> block_{};
};

}  // namespace wendrel::net
