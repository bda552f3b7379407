/*
 * Keeps a most-recent-first list of typed texts in memory and mirrors it to a file with one entry
 * per line. Load rebuilds the list from the file, and Add, Remove and Contains work only on
 * memory. Nothing reaches the disk until Save rewrites the whole file.
 */
#include "app/store/history_list.h"

#include <algorithm>

#include "app/feed/text_filters.h"

namespace wendrel::app {

void HistoryList::Load() {
  entries_.clear();
  std::string text;
  try {
    text = ReadFileBytes(fileName_);
  } catch (const StoreError&) {
    return;  // no history yet
  }
  std::string_view rest = text;
  // Lines split on CR and LF alike, so a CRLF pair yields an empty line that is skipped. Reading
  // stops at capacity, so the file's first (newest) lines are the ones kept.
  while (!rest.empty() && entries_.size() < capacity_) {
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && !Contains(line)) entries_.emplace_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

void HistoryList::Save() const {
  std::string text;
  // Each entry is written with a CRLF ending, which Load reads back as two separators.
  for (const std::string& entry : entries_) text += entry + "\r\n";
  ReplaceFile(fileName_, text, disk_);
}

void HistoryList::Add(std::string_view text) {
  std::string entry = ConvertCRLF(text);
  std::erase(entries_, entry);
  if (entry.empty()) return;
  entries_.insert(entries_.begin(), std::move(entry));
  if (entries_.size() > capacity_) entries_.resize(capacity_);
}

bool HistoryList::Remove(std::string_view text) {
  auto found = std::find(entries_.begin(), entries_.end(), text);
  if (found == entries_.end()) return false;
  entries_.erase(found);
  return true;
}

bool HistoryList::Contains(std::string_view text) const {
  return std::find(entries_.begin(), entries_.end(), text) != entries_.end();
}

}  // namespace wendrel::app
