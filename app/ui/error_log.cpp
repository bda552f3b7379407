/*
 * Appends timestamped error lines to a log named after the program. The file is opened in append
 * mode for each line, so it is created when missing and no handle stays open between calls. Only
 * the first write failure becomes a message for the user.
 */
#include "app/ui/error_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/feed/article_date.h"

namespace wendrel::app {

std::filesystem::path ErrorLog::FileFor(const std::filesystem::path& appFolder, const std::filesystem::path& program) {
  std::filesystem::path name = program.filename();
  name.replace_extension(".error.log");
  return appFolder / name;
}

std::string ErrorLog::Append(std::string_view message) noexcept {
  try {
    std::string line = FormatArticleDate(zone_.toLocal(clock_.now())) + " : ";
    line.append(message);
    line += '\n';
    int error = 0;
    if (std::FILE* out = std::fopen(file_.c_str(), "ab")) {
      if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) error = errno;
      if (std::fclose(out) != 0 && error == 0) error = errno;
    } else {
      error = errno;
    }
    // failureReported_ never resets, so every failure after the first reported one stays silent.
    if (error == 0 || failureReported_) return {};
    failureReported_ = true;
    return "The error log " + file_.string() + " cannot be written: " + std::strerror(error);
  } catch (...) {
    // Out of memory while formatting: nothing more can be reported about the log.
    return {};
  }
}

}  // namespace wendrel::app
