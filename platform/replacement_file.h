#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_replace.h"

namespace wendrel::platform {

// A file written piece by piece that replaces its target only when it is complete: the pieces go to
// a new file beside the target, which Commit flushes to the disk and renames over the target, keeping the
// target's permissions. Until then, and whenever the object dies without Commit, the target stays as it was
// and the new file is removed. A large file is handed to the disk piece by piece as it is written, so that
// Commit waits for little more than its last piece. The first new file in a folder also removes the
// temporary files that processes no longer running left there.
class ReplacementFile {
 public:
  // Creates the new file; raises FileError when it cannot.
  explicit ReplacementFile(std::filesystem::path target, const Disk& disk = RealDisk());
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::filesystem::path& target() const { return target_; }

  // Raises FileError (a full disk, for instance).
  void Write(std::string_view bytes);
  // Raises FileError; the target is then unchanged.
  void Commit();

 private:
  std::filesystem::path target_;
  const Disk& disk_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
  std::uint64_t written_ = 0;
  std::uint64_t handedToDisk_ = 0;  // the bytes whose writing to the disk has been started
};

}  // namespace wendrel::platform
