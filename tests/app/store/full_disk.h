#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/store/file_replace.h"

namespace wendrel::app::testing {

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("wendrel-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  void Write(std::string_view name, std::string_view bytes) const { ReplaceFile(path_ / name, bytes); }
  std::string Read(std::string_view name) const { return ReadFileBytes(path_ / name); }
  // The names of the folder's files, sorted.
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) listing += name + ";";
    return listing;
  }

 private:
  std::filesystem::path path_;
};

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
