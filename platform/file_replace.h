#pragma once

#include <sys/types.h>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wendrel::platform {

// A file could not be written or read; what was stored before is left as it was.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where file contents go: the real disk for the reader, a disk that fills up in tests.
class Disk {
 public:
  virtual ~Disk() = default;
  // Writes up to size bytes to the open file; answers the count written, or -1 with errno set.
  virtual ssize_t Write(int fd, const char* data, std::size_t size) const;
};

// The disk as the operating system offers it.
const Disk& RealDisk();

// Replaces the file with bytes: they go to a new file in the same folder, which is flushed to the
// disk and then renamed over the old one. Any failure removes the new file, keeps the old one
// untouched and raises FileError naming the file and the system's reason. The first replacement in a
// folder also removes the temporary files that saves of processes no longer running left there.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes, const Disk& disk = RealDisk());

// A save cut short by a crash or a kill leaves its temporary file beside the target. The first call of
// this process for a folder removes those whose process is gone; a live process may still be writing
// its own. Later calls for the same folder do nothing.
void RemoveStaleTemporaryFiles(const std::filesystem::path& target);

// The whole file; raises FileError when it cannot be read or is not a regular file.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace wendrel::platform
