// What the transformation benchmarks share on disk: a work folder per process, a file writer, and the
// article file of the headline workload.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace wendrel::bench {

// A style sheet and the source it runs over, both written into the work folder.
struct Workload {
  std::filesystem::path Style;
  std::filesystem::path Source;
};

// The folder prefix-<process id> under the temporary directory, made on construction and removed with all it
// holds when the object goes. Only the process that made it removes it: a forked child leaves it be.
class WorkFolder {
 public:
  explicit WorkFolder(std::string_view prefix);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  pid_t owner_;
};

void WriteFile(const std::filesystem::path& path, std::string_view text);

// An RSS article file of the given number of items, each with the fields the headline sheet shows; with a
// sheet, its xml-stylesheet instruction names that sheet; with enclosures, every item has one.
std::string HeadlineArticles(int items, std::string_view sheet = {}, bool enclosures = false);

}  // namespace wendrel::bench
