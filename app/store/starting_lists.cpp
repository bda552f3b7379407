#include "app/store/starting_lists.h"

#include <system_error>

namespace wendrel::app {

bool ProvideStartingList(const std::filesystem::path& listFile, const std::filesystem::path& startingList,
                         const Disk& disk) {
  std::error_code error;
  // A list that cannot even be looked at may well exist: it is left alone.
  if (std::filesystem::symlink_status(listFile, error).type() != std::filesystem::file_type::not_found) return false;
  if (!std::filesystem::is_regular_file(startingList, error)) return false;
  ReplaceFile(listFile, ReadFileBytes(startingList), disk);
  return true;
}

}  // namespace wendrel::app
