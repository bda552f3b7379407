#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/feed/clock.h"

namespace wendrel::app {

// The error log beside the settings: one line per unhandled error, "dd/mm/yyyy hh:nn:ss : message",
// appended, the file made when missing.
class ErrorLog {
 public:
  ErrorLog(std::filesystem::path file, const Clock& clock, const TimeZone& zone)
      : file_(std::move(file)), clock_(clock), zone_(zone) {}

  // In the folder of the settings (the program's own, or the user's data folder when the program's
  // cannot be written), named like the program file with its extension replaced by ".error.log".
  static std::filesystem::path FileFor(const std::filesystem::path& appFolder, const std::filesystem::path& program);

  // Appends the line. Answers what the user is to be told about the log: nothing, except the first
  // time the log cannot be written (the error itself still reaches the user in its box).
  std::string Append(std::string_view message) noexcept;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  const Clock& clock_;
  const TimeZone& zone_;
  bool failureReported_ = false;
};

}  // namespace wendrel::app
