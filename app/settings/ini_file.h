#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/file_replace.h"

namespace wendrel::app {

// The settings file: sections of "key=value" lines. Section and key names match in any letter case;
// lines the reader does not know (unknown keys, comments, blank lines) are kept as they stand.
// Reads see the file as it was when the object was made, with this object's writes; these are held until
// UpdateFile(), which replaces the file in one step, so a failed write keeps the old file whole.
// A file read before and unchanged since (same inode, size and change times) is not parsed again.
class TIniFile {
 public:
  // Reads the file; a missing file is an empty one.
  explicit TIniFile(std::filesystem::path fileName, const Disk& disk = RealDisk());

  const std::filesystem::path& FileName() const { return fileName_; }

  // The value, with blanks around it removed; the default when the key is missing.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // A decimal integer; the default when the key is missing or its text is not a number.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // "0" is false, any other number true; the default when the key is missing or not a number.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // The value of a key, with blanks around it removed; none when the file does not hold it.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  // The key names of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;

  // Sets a key, adding the section at the end and the key at the end of its section when missing.
  // Raises StoreError, changing nothing, for text that would break the file's lines: a line break
  // anywhere, "=" in a key, "]" in a section name, or an empty key or section name.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  // Written as "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // True when a write changed a value since the file was read or last written.
  bool Modified() const { return modified_; }
  // Writes the file when a value changed; nothing when none did. Raises StoreError, leaving the file
  // as it was, when it cannot be written or when it existed but could not be read (writing then would
  // drop the keys it holds).
  void UpdateFile();

 private:
  // A line as read, or as last written for a key; key and value are spans of its text.
  struct Line {
    std::string text;
    std::uint32_t keyStart = 0, keyLength = 0;  // keyLength 0: not a key line
    std::uint32_t valueStart = 0, valueLength = 0;

    std::string_view key() const { return std::string_view(text).substr(keyStart, keyLength); }
    std::string_view value() const { return std::string_view(text).substr(valueStart, valueLength); }
    bool IsKey() const { return keyLength != 0; }
  };
  static Line KeyLine(std::string_view key, std::string_view value);

  struct Section {
    std::string name;         // empty for the lines before the first section header
    std::vector<Line> lines;  // the header itself is not among them
  };

  using Sections = std::vector<Section>;

  static std::shared_ptr<const Sections> Load(const std::filesystem::path& fileName);
  static Sections Parse(std::string_view text);
  const Line* FindKey(std::string_view section, std::string_view key) const;
  const Section* FindSection(std::string_view section) const;
  // The sections to change: the shared parse is copied on the first write.
  Sections& Writable();

  std::filesystem::path fileName_;
  const Disk& disk_;
  std::shared_ptr<const Sections> sections_;
  std::shared_ptr<Sections> own_;
  bool readFailed_ = false;
  bool modified_ = false;
};

}  // namespace wendrel::app
