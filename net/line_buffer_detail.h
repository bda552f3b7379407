#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendrel::net {

// The received bytes of line mode, cut into lines that end with a chosen text.
class LineBuffer {
 public:
  void Append(std::string_view bytes) { data_.append(bytes); }
  // Length of the first complete line including its end, 0 while none is complete.
  std::size_t FindLine(std::string_view lineEnd);
  // Removes and returns the first count bytes.
  std::string Take(std::size_t count);
  void Clear();

  std::size_t Size() const { return data_.size(); }
  bool Empty() const { return data_.empty(); }
  std::string& Data() { return data_; }

 private:
  std::string data_;
  std::size_t searched_ = 0;  // bytes known to hold no line end yet
};

// Applies backspace and tab editing to the bytes of buffer from offset on, as typed by a terminal
// user; echo receives what is sent back when echoing is on.
void EditLine(std::string& buffer, std::size_t offset, bool lineEcho, std::string& echo);

}  // namespace wendrel::net
