#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_replace.h"

namespace wendrel::testsupport {

// A fresh folder under the system's temporary folder for one test's scratch files, removed with the
// object. Its name holds the running test's name (when there is one), the process and a number of its
// own, so tests running in parallel and several folders of one test never meet.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<unsigned> made{0};
    path_ = std::filesystem::temp_directory_path() /
            ("wendrel-" + TestPart() + "-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;  // a folder that cannot be removed must not end the test run
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Writes or reads a file of the folder as the reader does (platform::FileError on failure).
  void Write(std::string_view name, std::string_view bytes) const { platform::ReplaceFile(path_ / name, bytes); }
  std::string Read(std::string_view name) const { return platform::ReadFileBytes(path_ / name); }
  // The names of the folder's files, sorted, each followed by ";".
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) listing += name + ";";
    return listing;
  }

 private:
  // The running test as one file-name part ("Suite-Case"); a parameterised test's "/" becomes "_".
  static std::string TestPart() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return "scratch";
    std::string part = std::string(info->test_suite_name()) + "-" + info->name();
    std::replace(part.begin(), part.end(), '/', '_');
    return part;
  }

  std::filesystem::path path_;
};

}  // namespace wendrel::testsupport
