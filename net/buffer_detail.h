#pragma once

#include <cstdint>
#include <memory>

namespace wendrel::net {

// One fixed-size chunk of outgoing bytes; a socket's send queue is a list of them.
// Unread data lies from RdCount up to WrCount; a drained chunk starts again at its beginning.
class TBuffer {
 public:
  // A size below 1 gives the default size.
  explicit TBuffer(std::int32_t size);

  // A size below 1 means the default; while data is unread the block never shrinks below WrCount.
  void SetBufSize(std::int32_t newSize);
  // Copies what fits; returns the count copied (0 when full or when len is not positive).
  std::int32_t Write(const void* data, std::int32_t len);
  // The unread data and its length; null and 0 when nothing is unread.
  const std::uint8_t* Peek(std::int32_t& len) const;
  // Drops up to len unread bytes from the front; returns the count dropped.
  std::int32_t Remove(std::int32_t len);

  std::int32_t BufSize() const { return bufSize_; }
  std::int32_t WrCount() const { return wrCount_; }
  std::int32_t RdCount() const { return rdCount_; }

  static constexpr std::int32_t kDefaultSize = 1514;  // one Ethernet frame

 private:
  std::unique_ptr<std::uint8_t[]> buf_;
  std::int32_t bufSize_ = 0;
  std::int32_t wrCount_ = 0;
  std::int32_t rdCount_ = 0;
};

}  // namespace wendrel::net
