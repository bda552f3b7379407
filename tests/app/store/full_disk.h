#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "app/store/file_replace.h"

namespace wendrel::app::testing {

// A disk that takes only so many bytes and then reports that it is full.
class FullDisk final : public Disk {
 public:
  explicit FullDisk(std::size_t capacity) : capacity_(capacity) {}
  ssize_t Write(int fd, const char* data, std::size_t size) const override {
    if (written_ >= capacity_) {
      errno = ENOSPC;
      return -1;
    }
    std::size_t part = std::min(size, capacity_ - written_);
    ssize_t done = Disk::Write(fd, data, part);
    if (done > 0) written_ += static_cast<std::size_t>(done);
    return done;
  }

 private:
  std::size_t capacity_;
  mutable std::size_t written_ = 0;
};

}  // namespace wendrel::app::testing
