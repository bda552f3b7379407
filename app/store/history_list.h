#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/file_replace.h"

namespace wendrel::app {

inline constexpr std::string_view kAddressLogName = "address.log";
inline constexpr std::string_view kSearchLogName = "search.log";
// The address box's drop-down holds 20 addresses, the search dialog's phrase box 12 phrases.
inline constexpr std::size_t kAddressHistorySize = 20;
inline constexpr std::size_t kSearchHistorySize = 12;

// A history of typed texts kept in a file, one a line, newest first, at most a fixed number and no
// duplicates: the address history (address.log) and the local-search phrase history (search.log).
class HistoryList {
 public:
  HistoryList(std::filesystem::path fileName, std::size_t capacity, const Disk& disk = RealDisk())
      : fileName_(std::move(fileName)), capacity_(capacity), disk_(disk) {}

  // Reads the file; a missing or unreadable file is an empty history. Empty lines are passed over and
  // only the newest entries that fit are kept.
  void Load();
  // Writes every entry over the file. Raises StoreError, leaving the file as it was, when it cannot be
  // written.
  void Save() const;

  // Moves the text to the top: entries equal to it are removed, a non-empty text is inserted first and
  // the oldest entry drops out when there are more than the capacity. Line breaks are removed from the
  // text first, because each entry is one line of the file.
  void Add(std::string_view text);
  // Removes the entry equal to the text; false when there is none.
  bool Remove(std::string_view text);
  bool Contains(std::string_view text) const;

  const std::vector<std::string>& entries() const { return entries_; }
  const std::filesystem::path& fileName() const { return fileName_; }

 private:
  std::filesystem::path fileName_;
  std::size_t capacity_;
  const Disk& disk_;
  std::vector<std::string> entries_;
};

}  // namespace wendrel::app
