#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace wendrel::platform {

namespace {

constexpr int kNameAttempts = 100;
// Once this much more has been written, the disk is asked to start writing it out. Otherwise the whole
// file waits in memory for Commit's flush, which for a large enclosure takes seconds on the loop thread.
constexpr std::uint64_t kHandToDiskBytes = 8u << 20;

FileError Failure(const std::string& action, const std::filesystem::path& path, int error) {
  return FileError(action + " " + path.string() + ": " + std::strerror(error));
}

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target, const Disk& disk)
    : target_(std::move(target)), disk_(disk) {
  RemoveStaleTemporaryFiles(target_);
  static std::atomic<unsigned> counter = 0;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = target_.string() + ".tmp-" + std::to_string(::getpid()) + "-p" + std::to_string(++counter);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt > kNameAttempts))
      throw Failure("Cannot create a temporary file for", target_, errno);
  }
  // The replacement keeps the permissions of the file it replaces.
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
}

void ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw FileError("Cannot write " + target_.string() + ": the file is closed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = disk_.Write(fd_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw Failure("Cannot write", target_, written < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(written);
  }
  written_ += bytes.size();
  if (written_ - handedToDisk_ >= kHandToDiskBytes) {
    // Only a start: it returns before the disk has the bytes, and Commit's flush still reports a failure.
    ::sync_file_range(fd_, static_cast<off_t>(handedToDisk_), static_cast<off_t>(written_ - handedToDisk_),
                      SYNC_FILE_RANGE_WRITE);
    handedToDisk_ = written_;
  }
}

void ReplacementFile::Commit() {
  if (fd_ < 0) throw FileError("Cannot write " + target_.string() + ": the file is closed");
  if (::fsync(fd_) != 0) throw Failure("Cannot write", target_, errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw Failure("Cannot close", temporary_, errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw Failure("Cannot replace", target_, errno);
  committed_ = true;
}

}  // namespace wendrel::platform
