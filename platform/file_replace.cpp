#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>

namespace wendrel::platform {

namespace {

std::string Reason(const std::filesystem::path& path, std::string_view action, int error) {
  return std::string(action) + " " + path.string() + ": " + std::strerror(error);
}

// Closes the descriptor and removes the half-written file unless the write was committed.
class TemporaryFile {
 public:
  // A fresh name beside the target, so that the rename stays within one file system.
  explicit TemporaryFile(const std::filesystem::path& target) {
    // Several threads replace files at once; each takes a name of its own.
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; fd_ < 0; ++attempt) {
      name_ = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && (errno != EEXIST || attempt > 100))
        throw FileError(Reason(target, "Cannot create a temporary file for", errno));
    }
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  void Close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw FileError(Reason(name_, "Cannot close", errno));
  }
  void Commit() { committed_ = true; }

 private:
  std::string name_;
  int fd_ = -1;
  bool committed_ = false;
};

// The pid of a name "<file>.tmp-<pid>-<n>" that a save of TemporaryFile's making left behind, or
// "<file>.tmp-<pid>-p<n>" of a ReplacementFile's; 0 for any other name.
pid_t TemporaryFilePid(const std::string& name) {
  const std::size_t mark = name.rfind(".tmp-");
  if (mark == std::string::npos || mark == 0) return 0;
  const char* digits = name.c_str() + mark + 5;
  const char* end = name.c_str() + name.size();
  long long pid = 0;
  const char* at = digits;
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
    if (!cleaned.insert(folder).second) return;
  }
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const pid_t pid = TemporaryFilePid(entry->path().filename().string());
    std::error_code ignored;
    if (pid == 0 || !entry->is_regular_file(ignored)) continue;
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
  RemoveStaleTemporaryFiles(path);
  TemporaryFile file(path);
  // The replacement keeps the permissions of the file it replaces.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(file.fd(), old.st_mode & 07777);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = disk.Write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw FileError(Reason(path, "Cannot write", written < 0 ? errno : ENOSPC));
    done += static_cast<std::size_t>(written);
  }
  if (::fsync(file.fd()) != 0) throw FileError(Reason(path, "Cannot write", errno));
  file.Close();
  if (::rename(file.name().c_str(), path.c_str()) != 0) throw FileError(Reason(path, "Cannot replace", errno));
  file.Commit();
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  // Opened without waiting, so that a FIFO or device put in a file's place cannot block; only a regular
  // file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError(Reason(path, "Cannot read", errno));
  std::string bytes;
  struct stat info {};
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw FileError("Cannot read " + path.string() + ": not a regular file");
  }
  char buffer[1 << 16];
  while (error == 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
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
