#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/file_replace.h"

namespace wendrel::app {

// The settings file: sections of "key=value" lines. Section and key names match in any letter case;
// lines the reader does not know (unknown keys, comments, blank lines) are kept as they stand.
// Reads come from the file as it was when the object was made; writes are held in memory until
// UpdateFile(), which replaces the file in one step, so a failed write keeps the old file whole.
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

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The key names of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;

  // Sets a key, adding the section at the end and the key at the end of its section when missing.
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
  struct Line {
    std::string text;  // the line as read, or as last written for a key
    std::string key;   // empty: not a key line
    std::string value;
  };
  struct Section {
    std::string name;           // empty for the lines before the first section header
    std::vector<Line> lines;    // the header itself is not among them
  };

  const Line* FindKey(std::string_view section, std::string_view key) const;
  Section* FindSection(std::string_view section);
  const Section* FindSection(std::string_view section) const;

  std::filesystem::path fileName_;
  const Disk& disk_;
  std::vector<Section> sections_;
  bool readFailed_ = false;
  bool modified_ = false;
};

}  // namespace wendrel::app
