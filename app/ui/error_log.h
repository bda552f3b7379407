#pragma once

#include <filesystem>
#include <string_view>

#include "app/feed/clock.h"

namespace wendrel::app {

// The error log beside the program: one line per unhandled error, "dd/mm/yyyy hh:nn:ss : message",
// appended, the file made when missing.
class ErrorLog {
 public:
  ErrorLog(std::filesystem::path file, const Clock& clock, const TimeZone& zone)
      : file_(std::move(file)), clock_(clock), zone_(zone) {}

  // The program file's path with its extension replaced by ".error.log".
  static std::filesystem::path FileFor(const std::filesystem::path& program);

  // A log that cannot be written is passed over: the error still reaches the user in its box.
  void Append(std::string_view message) const noexcept;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  const Clock& clock_;
  const TimeZone& zone_;
};

}  // namespace wendrel::app
