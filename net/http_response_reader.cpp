/*
 * Splits an answer stream into header lines and NUL-ended body blocks for the sink. Reset bumps
 * generation_, which lets Feed and DeliverBody notice that a sink callback reset the reader. They
 * then stop at once and leave the now empty buffer alone.
 */
#include "net/http_response_reader_detail.h"

#include <algorithm>
#include <cstring>

namespace wendrel::net {

void HttpResponseReader::Reset() {
  buffer_.clear();
  headerBytes_ = 0;
  inBody_ = false;
  ++generation_;
}

void HttpResponseReader::DeliverBody() {
  const std::uint64_t generation = generation_;
  std::size_t pos = 0;
  while (pos < buffer_.size()) {
    const std::size_t len = std::min(kMaxBlockBytes, buffer_.size() - pos);
    std::memcpy(block_.data(), buffer_.data() + pos, len);
    // block_ has one spare byte, so the NUL fits even after a full 8192-byte block.
    block_[len] = '\0';
    pos += len;
    sink_.BodyBlock(block_.data(), len);
    if (generation != generation_) return;
  }
  buffer_.clear();
}

HttpResponseReader::Result HttpResponseReader::Feed(const char* data, std::size_t len) {
  buffer_.append(data, len);
  const std::uint64_t generation = generation_;
  std::size_t pos = 0;
  while (!inBody_) {
    const auto lf = buffer_.find('\n', pos);
    if (lf == std::string::npos) {
      // Without its LF a line may still end in the CR of its line end.
      if (buffer_.size() - pos > kMaxLineBytes + 1) {
        Reset();
        return Result::Overflow;
      }
      break;
    }
    std::size_t lineEnd = lf;
    if (lineEnd > pos && buffer_[lineEnd - 1] == '\r') --lineEnd;
    headerBytes_ += lf + 1 - pos;
    if (lineEnd - pos > kMaxLineBytes || headerBytes_ > kMaxHeaderBytes) {
      Reset();
      return Result::Overflow;
    }
    const std::string line = buffer_.substr(pos, lineEnd - pos);
    const std::string end = buffer_.substr(lineEnd, lf + 1 - lineEnd);
    pos = lf + 1;
    sink_.HeaderLine(line, end);
    if (generation != generation_) return Result::Ok;
  }
  // Consumed lines are dropped; what stays is a partial line or, once StartBody was called, body
  // bytes.
  buffer_.erase(0, pos);
  if (inBody_) DeliverBody();
  return Result::Ok;
}

}  // namespace wendrel::net
