/*
 * Keeps received bytes and cuts them into lines that end with a chosen text. searched_ records how
 * far earlier searches found no line end, so each FindLine scans only the new bytes plus a short
 * overlap. Take resets it. EditLine rewrites the newly appended bytes with backspace and tab
 * editing.
 */
#include "net/line_buffer_detail.h"

namespace wendrel::net {

namespace {

constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr std::size_t kTabWidth = 8;

}  // namespace

std::size_t LineBuffer::FindLine(std::string_view lineEnd) {
  if (lineEnd.empty()) return 0;
  // A line end may straddle the bytes searched before and the new ones.
  const std::size_t from = searched_ >= lineEnd.size() ? searched_ - lineEnd.size() + 1 : 0;
  // Example: with lineEnd "\r\n" and searched_ 5, the search starts at 4, so a "\r" at index 4 and
  // a new "\n" at 5 are found together.
  const auto found = data_.find(lineEnd, from);
  if (found == std::string::npos) {
    searched_ = data_.size();
    return 0;
  }
  return found + lineEnd.size();
}

std::string LineBuffer::Take(std::size_t count) {
  std::string line = data_.substr(0, count);
  data_.erase(0, count);
  // Removing bytes shifts every offset, so the scan starts over.
  searched_ = 0;
  return line;
}

void LineBuffer::Clear() {
  data_.clear();
  searched_ = 0;
}

void EditLine(std::string& buffer, std::size_t offset, bool lineEcho, std::string& echo) {
  std::string edited = buffer.substr(0, offset);
  for (std::size_t i = offset; i < buffer.size(); ++i) {
    const char c = buffer[i];
    if (c == kBackspace) {
      // A backspace erases only bytes added from offset on, never earlier buffered text, and then
      // echoes "\b \b".
      if (edited.size() > offset) {
        edited.pop_back();
        if (lineEcho) echo += "\b \b";
      }
    } else if (c == kTab) {
      do {
        edited += ' ';
        if (lineEcho) echo += ' ';
      } while ((edited.size() - offset) % kTabWidth != 0);
    } else {
      edited += c;
      if (lineEcho) echo += c;
    }
  }
  buffer = std::move(edited);
}

}  // namespace wendrel::net
