#include "app/ui/error_log.h"

#include <cstdio>
#include <string>

#include "app/feed/article_date.h"

namespace wendrel::app {

std::filesystem::path ErrorLog::FileFor(const std::filesystem::path& program) {
  std::filesystem::path log = program;
  log.replace_extension(".error.log");
  return log;
}

void ErrorLog::Append(std::string_view message) const noexcept {
  try {
    std::string line = FormatArticleDate(zone_.toLocal(clock_.now())) + " : ";
    line.append(message);
    line += '\n';
    if (std::FILE* out = std::fopen(file_.c_str(), "ab")) {
      std::fwrite(line.data(), 1, line.size(), out);
      std::fclose(out);
    }
  } catch (...) {
    // Out of memory while formatting: nothing more can be reported about the log.
  }
}

}  // namespace wendrel::app
