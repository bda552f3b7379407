#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wendrel::app {

// The address of one of the reader's local files: "file://" and the file's absolute path, in which only
// "%", "#", "?" and control characters are percent-encoded. So the address of a name holding "%25" names
// that file again when it is read back, and after "file://" an ordinary path (blanks and non-ASCII letters
// included) reads as it is.
class LocalAddress {
 public:
  // The address of a file; a relative path is taken from the working folder, "." and ".." are taken out.
  explicit LocalAddress(const std::filesystem::path& file);

  // The file an address names: "file://" or "file:" (in any case) and an absolute path whose "%XX" escapes
  // stand for their bytes (a malformed escape and any other character stand for themselves), or a bare
  // absolute path taken as it is; none for anything else.
  static std::optional<LocalAddress> Parse(std::string_view address);
  // The file a percent-encoded absolute path names; none for a relative one.
  static std::optional<LocalAddress> FromEncodedPath(std::string_view encodedPath);

  const std::filesystem::path& File() const { return file_; }
  // The path with "%", "#", "?" and every control character written as "%XX".
  std::string EncodedPath() const;
  // "file://" and the encoded path: the address the reader navigates to and reads back.
  std::string Text() const;

  bool operator==(const LocalAddress&) const = default;

 private:
  std::filesystem::path file_;
};

// The text with every "%XX" escape turned into its byte; a malformed escape stays as it is.
std::string PercentDecoded(std::string_view text);

}  // namespace wendrel::app
