/*
 * Replaces files through a ReplacementFile, reads whole regular files, and removes temporary files
 * that no-longer-running processes left beside a target. The clean-up recognises those files by
 * name and takes the pid from the name. It deletes a file only when that pid has no process, and
 * it scans each folder once per process.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/replacement_file.h"

namespace wendrel::platform {

namespace {

std::string Reason(const std::filesystem::path& path, std::string_view action, int error) {
  return std::string(action) + " " + path.string() + ": " + std::strerror(error);
}

// The pid of a name "<file>.tmp-<pid>-p<n>" that a ReplacementFile left behind, or "<file>.tmp-<pid>-<n>" of
// the saves of earlier versions; 0 for any other name.
pid_t TemporaryFilePid(const std::string& name) {
  const std::size_t mark = name.rfind(".tmp-");
  // A name that starts with ".tmp-" names no file before the suffix, so it does not count.
  if (mark == std::string::npos || mark == 0) return 0;
  const char* digits = name.c_str() + mark + 5;
  const char* end = name.c_str() + name.size();
  long long pid = 0;
  const char* at = digits;
  // Accumulation stops once pid passes 0x7FFFFFFF, so the long long cannot overflow.
  // "a.tmp-4242-p7" gives 4242, while "a.tmp-4242-" gives 0 because it has no counter digits.
  for (; at != end && *at >= '0' && *at <= '9' && pid <= 0x7FFFFFFF; ++at) pid = pid * 10 + (*at - '0');
  if (at == digits || at == end || *at != '-' || pid <= 0 || pid > 0x7FFFFFFF) return 0;
  ++at;
  if (at != end && *at == 'p') ++at;
  const char* counter = at;
  while (at != end && *at >= '0' && *at <= '9') ++at;
  return at != counter && at == end ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

void RemoveStaleTemporaryFiles(const std::filesystem::path& target) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> cleaned;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(target, error).parent_path().lexically_normal();
  if (error) return;
  {
    const std::lock_guard lock(mutex);
    // The folder is recorded before the scan, so a concurrent or later call for it returns at
    // once, even when the scan fails.
    if (!cleaned.insert(folder).second) return;
  }
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const pid_t pid = TemporaryFilePid(entry->path().filename().string());
    std::error_code ignored;
    if (pid == 0 || !entry->is_regular_file(ignored)) continue;
    // Signal 0 only tests whether the process exists; any answer but ESRCH, such as EPERM for
    // another user's live process, keeps the file.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::filesystem::remove(entry->path(), ignored);
  }
}

ssize_t Disk::Write(int fd, const char* data, std::size_t size) const { return ::write(fd, data, size); }

const Disk& RealDisk() {
  static const Disk disk;
  return disk;
}

void ReplaceFile(const std::filesystem::path& path, std::string_view bytes, const Disk& disk) {
  ReplacementFile file(path, disk);
  file.Write(bytes);
  file.Commit();
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  // Opened without waiting, so that a FIFO or device put in a file's place cannot block; only a regular
  // file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError(Reason(path, "Cannot read", errno));
  std::string bytes;
  struct stat info {};
  // A failed fstat skips the read loop and is reported with its errno below.
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw FileError("Cannot read " + path.string() + ": not a regular file");
  }
  char buffer[1 << 16];
  while (error == 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried, and a read of 0 ends the loop at end of file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (error != 0) throw FileError(Reason(path, "Cannot read", error));
  return bytes;
}

}  // namespace wendrel::platform
