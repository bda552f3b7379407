#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace wendrel::xml {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position: what the character filters read and write.
class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; answers how many were read (0 at the end).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes all count bytes or raises EXpStreamError.
  virtual void Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position (never below 0) and answers the new one.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
};

// A stream over memory: its own growable block, or a caller's block read in place.
class TMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  void Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }

  const std::uint8_t* Memory() const { return data_; }
  void SetSize(std::int64_t size);
  void Clear();

 protected:
  bool HoldsMemory() const { return data_ != nullptr; }
  void Borrow(const std::uint8_t* data, std::int64_t size);

 private:
  // Turns a borrowed block into an owned copy before the first change.
  void MakeOwned();
  // Makes the owned block hold size bytes, zero-filling the new ones below zeroUpTo.
  void Enlarge(std::int64_t size, std::int64_t zeroUpTo);

  struct FreeBlock {
    void operator()(std::uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<std::uint8_t, FreeBlock> owned_;
  std::size_t capacity_ = 0;
  const std::uint8_t* data_ = nullptr;  // the owned block or the borrowed one; null while empty
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  bool borrowed_ = false;
};

class TXpMemoryStream : public TMemoryStream {
 public:
  // Reads the caller's block in place, without copying and without ever freeing it; the block
  // must outlive the stream. Only on a stream that holds no memory yet (std::logic_error
  // otherwise). Writing to the stream afterwards works on a private copy.
  void SetPointer(const void* data, std::int64_t size);
};

enum TFileMode {
  fmCreate,         // a new, empty file (an existing one is truncated)
  fmOpenRead,       // an existing file, read only
  fmOpenReadWrite,  // an existing file, read and written
};

// A stream over a file. A file that cannot be opened or created raises EXpStreamError.
class TFileStream : public TStream {
 public:
  TFileStream(const std::u16string& fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  void Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;

 private:
  int fd_ = -1;
};

// A file stream that remembers the name of its file.
class TXpFileStream : public TFileStream {
 public:
  TXpFileStream(const std::u16string& fileName, TFileMode mode);

  const std::u16string& FileName() const { return fileName_; }

 private:
  std::u16string fileName_;
};

}  // namespace wendrel::xml
