/*
 * Implements memory and file streams. A memory stream either reads a caller's block in place or
 * owns a block grown with realloc. Before its first change it copies a borrowed block into one of
 * its own. A file stream wraps a POSIX descriptor, and it retries calls broken by signals. Every
 * failure is raised as EXpStreamError, its text ending in the system's description of errno.
 */
#include "xml/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "xml/exceptions.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

// The target may be negative or beyond the end. Each stream decides what to do with it. Example:
// size 10, soEnd, offset -3 gives 7.
std::int64_t SeekTarget(std::int64_t offset, TSeekOrigin origin, std::int64_t position, std::int64_t size) {
  switch (origin) {
    case soBeginning: return offset;
    case soCurrent: return position + offset;
    case soEnd: return size + offset;
  }
  return position;
}

// Reads errno when the message is built, so it has to be raised right after the failing call. Open
// errors carry position 0.
[[noreturn]] void RaiseOpenError(const char* action, const std::u16string& fileName) {
  const std::string text = std::string(action) + " \"" + XpToUtf8(fileName) + "\". " + std::strerror(errno);
  throw EXpStreamError(0, XpFromUtf8(text));
}

// The position is narrowed to 32 bits for the exception.
[[noreturn]] void RaiseIoError(const char* action, std::int64_t position) {
  const std::string text = std::string(action) + ": " + std::strerror(errno);
  throw EXpStreamError(static_cast<std::int32_t>(position), XpFromUtf8(text));
}

}  // namespace

// ---- TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  // Seek may leave the position beyond the size. Clamping at 0 makes such a read answer 0: with
  // size 10 and position 15, nothing is read.
  const std::int64_t available = std::max<std::int64_t>(0, size_ - position_);
  const std::int64_t n = std::clamp<std::int64_t>(count, 0, available);
  // Guarded, because data_ is null while the stream is empty.
  if (n > 0) std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return;
  // Copies a borrowed block first, since data_ may point into the caller's read-only memory.
  MakeOwned();
  const std::int64_t end = position_ + count;
  // Zero-fills any gap between the old size and the position. Writing 4 bytes at position 20 of a
  // 10-byte stream zeroes bytes 10-19, and the size becomes 24.
  if (end > size_) Enlarge(end, position_);
  std::memcpy(owned_.get() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Clamped only at 0, so a later Write can extend the stream past its end.
  position_ = std::max<std::int64_t>(0, SeekTarget(offset, origin, position_, size_));
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  MakeOwned();
  size = std::max<std::int64_t>(0, size);
  if (size > size_) {
    // Growing zero-fills every new byte.
    Enlarge(size, size);
  } else {
    size_ = size;
    // Shrinking keeps the block and its capacity. An empty stream keeps data_ null, which is what
    // HoldsMemory tests.
    data_ = size_ > 0 ? owned_.get() : nullptr;
  }
  position_ = std::min(position_, size_);
}

// The block grows by reallocation, which for a large block moves its pages instead of copying them and
// touching fresh ones, and at least doubles, so that writing piece by piece stays linear.
void TMemoryStream::Enlarge(std::int64_t size, std::int64_t zeroUpTo) {
  const auto needed = static_cast<std::size_t>(size);
  if (needed > capacity_) {
    // Capacity at least doubles: with capacity 100, a need for 150 gives 200.
    const std::size_t capacity = std::max(needed, 2 * capacity_);
    void* block = std::realloc(owned_.get(), capacity);
    // A failed realloc leaves the old block in place, and owned_ still holds it.
    if (block == nullptr) throw std::bad_alloc();
    // Release first: reset alone would free the old pointer, which realloc has already moved or
    // freed.
    owned_.release();
    owned_.reset(static_cast<std::uint8_t*>(block));
    capacity_ = capacity;
  }
  // MakeOwned passes 0 because it copies over the new bytes itself.
  if (zeroUpTo > size_) std::memset(owned_.get() + size_, 0, static_cast<std::size_t>(zeroUpTo - size_));
  size_ = size;
  data_ = owned_.get();
}

void TMemoryStream::Clear() {
  // Frees only an owned block. A borrowed one is left to its caller.
  owned_.reset();
  capacity_ = 0;
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  borrowed_ = false;
}

// Any owned block and its capacity stay. MakeOwned later reuses them through realloc.
void TMemoryStream::Borrow(const std::uint8_t* data, std::int64_t size) {
  data_ = data;
  size_ = std::max<std::int64_t>(0, size);
  position_ = 0;
  borrowed_ = true;
}

void TMemoryStream::MakeOwned() {
  if (!borrowed_) return;
  borrowed_ = false;
  const std::uint8_t* borrowed = data_;
  const std::int64_t size = size_;
  // Set to empty before Enlarge, so that Enlarge sets the size to the borrowed size and zero-fills
  // nothing.
  size_ = 0;
  data_ = nullptr;
  // An empty borrowed block leaves the stream empty and no longer borrowing.
  if (size == 0) return;
  Enlarge(size, 0);
  std::memcpy(owned_.get(), borrowed, static_cast<std::size_t>(size));
}

void TXpMemoryStream::SetPointer(const void* data, std::int64_t size) {
  if (HoldsMemory()) throw std::logic_error("TXpMemoryStream::SetPointer on a stream with memory");
  Borrow(static_cast<const std::uint8_t*>(data), size);
}

// ---- TFileStream

TFileStream::TFileStream(const std::u16string& fileName, TFileMode mode) {
  const std::string path = XpToUtf8(fileName);
  switch (mode) {
    case fmCreate:
      // Mode 0644 is still reduced by the process umask. Creation returns here so its failure gets
      // its own message.
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd_ < 0) RaiseOpenError("Cannot create file", fileName);
      return;
    case fmOpenRead: fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); break;
    case fmOpenReadWrite: fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC); break;
  }
  // Also reached with fd_ still -1 for a mode outside the enum.
  if (fd_ < 0) RaiseOpenError("Cannot open file", fileName);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  // Loops, so a short read from the system is not taken for the end. Fewer than count bytes come
  // back only at end of file.
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseIoError("Cannot read file", Position());
    if (n == 0) break;
    done += n;
  }
  return done;
}

void TFileStream::Write(const void* buffer, std::int64_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress raises too, so the loop cannot spin.
    if (n <= 0) RaiseIoError("Cannot write file", Position());
    done += n;
  }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Any origin other than the first two maps to SEEK_END.
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // A failed seek, such as one to a negative offset, leaves the position where it was and answers
  // it.
  if (position < 0) return ::lseek(fd_, 0, SEEK_CUR);
  return position;
}

std::int64_t TFileStream::Size() {
  struct stat info {};
  // Answers 0 when the descriptor cannot be queried.
  if (::fstat(fd_, &info) != 0) return 0;
  return info.st_size;
}

TXpFileStream::TXpFileStream(const std::u16string& fileName, TFileMode mode)
    : TFileStream(fileName, mode), fileName_(fileName) {}

}  // namespace wendrel::xml
