/*
 * Holds one byte block written at WrCount and drained from RdCount: Write appends what fits, Peek
 * exposes the unread span and Remove consumes from its front, rewinding both counters when it
 * empties so later writes reuse the whole block.
 */
#include "net/buffer_detail.h"

#include <algorithm>
#include <cstring>

namespace wendrel::net {

TBuffer::TBuffer(std::int32_t size) { SetBufSize(size); }

void TBuffer::SetBufSize(std::int32_t newSize) {
  if (newSize < 1) newSize = kDefaultSize;
  // Equal counters are always both 0, since Remove rewinds them, so with nothing unread no byte
  // must survive a resize.
  const bool holdsUnread = wrCount_ != rdCount_;
  // Unread data keeps its offsets, so the block never shrinks below its end.
  if (holdsUnread) newSize = std::max(newSize, wrCount_);
  if (newSize == bufSize_) return;
  auto block = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(newSize));
  if (holdsUnread) std::memcpy(block.get(), buf_.get(), static_cast<std::size_t>(wrCount_));
  buf_ = std::move(block);
  bufSize_ = newSize;
}

std::int32_t TBuffer::Write(const void* data, std::int32_t len) {
  if (len <= 0) return 0;
  // A 1514-byte block at WrCount 1500 takes 14 bytes of a 20-byte write and returns 14.
  const std::int32_t count = std::min(len, bufSize_ - wrCount_);
  if (count <= 0) return 0;
  std::memcpy(buf_.get() + wrCount_, data, static_cast<std::size_t>(count));
  wrCount_ += count;
  return count;
}

const std::uint8_t* TBuffer::Peek(std::int32_t& len) const {
  len = wrCount_ - rdCount_;
  return len > 0 ? buf_.get() + rdCount_ : nullptr;
}

std::int32_t TBuffer::Remove(std::int32_t len) {
  if (len <= 0) return 0;
  const std::int32_t count = std::min(len, wrCount_ - rdCount_);
  rdCount_ += count;
  if (rdCount_ == wrCount_) rdCount_ = wrCount_ = 0;
  return count;
}

}  // namespace wendrel::net
