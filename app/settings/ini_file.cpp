/*
 * Reads a settings file into sections of lines and writes it back whole, keeping every line's text
 * so that unknown keys and comments survive. Load stats the path and reuses a parse from the
 * process-wide ParsedFiles cache when the file's identity still matches; otherwise it opens,
 * re-checks, reads, parses and caches it. A TIniFile shares that parse read-only until its first
 * write, when Writable copies it, so reads then see the object's own writes. UpdateFile turns the
 * sections back into text, hands it to ReplaceFile and drops the cache entry for the path.
 */
#include "app/settings/ini_file.h"

#include "app/feed/text_filters.h"
#include "platform/text_kit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace wendrel::app {

namespace {

// Used to trim keys, values, section names and whole lines; '\r' is among them, so a carriage
// return left at a line's end does not become part of a value.
constexpr std::string_view kBlanks = " \t\r";

// std::from_chars takes no leading '+', so one is dropped first, and the text must then be used up
// entirely: "+42" gives 42 and "-7" gives -7, while "12px", "+", "" and a number too large for int
// give none.
std::optional<int> ParseInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What tells one content of a file from another without reading it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit FileIdentity(const struct stat& info)
      : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim), changed(info.st_ctim) {}
  // A cached parse is reused only when all seven values match, so a new inode, another size or any
  // moved timestamp forces a fresh read.
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// Every read failure in Load ends here as a StoreError, which the constructor catches to set
// readFailed_.
[[noreturn]] void CannotRead(const std::filesystem::path& fileName, std::string_view reason) {
  throw StoreError("Cannot read " + fileName.string() + ": " + std::string(reason));
}

[[noreturn]] void CannotRead(const std::filesystem::path& fileName, int error) {
  CannotRead(fileName, std::strerror(error));
}

constexpr std::string_view kNotARegularFile = "not a regular file";

// The whole of an open regular file.
std::string ReadOpenFile(int fd, const std::filesystem::path& fileName, std::size_t size) {
  std::string text(size, '\0');
  std::size_t done = 0;
  // The buffer is sized from fstat. The loop retries a read that a signal interrupted, and it
  // stops early at end of file when the file shrank after the fstat.
  while (done < size) {
    ssize_t got = ::read(fd, text.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) CannotRead(fileName, errno);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  // Drops the zero-filled tail that was never read when the loop stopped early.
  text.resize(done);
  return text;
}

// The parsed files by path, each with the identity of the content it was parsed from. Every handler
// opens the settings file afresh; an unchanged file then costs one stat.
template <class Parse>
class ParsedFiles {
 public:
  // A stale entry answers null but stays in the map until Keep overwrites it or Forget erases it.
  // Keys are the path's string as given, so two spellings of one file are cached apart.
  static std::shared_ptr<const Parse> Find(const std::filesystem::path& fileName, const FileIdentity& identity) {
    std::lock_guard lock(mutex_);
    auto found = files_.find(fileName.string());
    return found != files_.end() && found->second.identity == identity ? found->second.parse : nullptr;
  }
  static void Keep(const std::filesystem::path& fileName, const FileIdentity& identity,
                   std::shared_ptr<const Parse> parse) {
    std::lock_guard lock(mutex_);
    files_.insert_or_assign(fileName.string(), Entry{identity, std::move(parse)});
  }
  static void Forget(const std::filesystem::path& fileName) {
    std::lock_guard lock(mutex_);
    files_.erase(fileName.string());
  }

 private:
  struct Entry {
    FileIdentity identity;
    std::shared_ptr<const Parse> parse;
  };
  // Static inline, so there is one map and one mutex per Parse type for the whole process, shared
  // by every TIniFile. The mutex guards only the map; the parses are const and handed out by
  // shared pointer.
  static inline std::mutex mutex_;
  static inline std::unordered_map<std::string, Entry> files_;
};

// Closes the descriptor when it leaves scope, so each CannotRead throw in Load after the open
// still closes it. A negative fd, as a failed open gives, is not closed, and copying is deleted so
// the fd is closed only once.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

TIniFile::TIniFile(std::filesystem::path fileName, const Disk& disk) : fileName_(std::move(fileName)), disk_(disk) {
  try {
    sections_ = Load(fileName_);
  } catch (const StoreError&) {
    // Reads then give the defaults; UpdateFile refuses to write over keys it could not see.
    readFailed_ = true;
    // An empty unnamed section, the same shape a missing file gives, so the section list is never
    // empty for later reads and writes.
    sections_ = std::make_shared<const Sections>(1);
  }
}

std::shared_ptr<const TIniFile::Sections> TIniFile::Load(const std::filesystem::path& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    // A missing file reads as empty and is not cached.
    if (errno == ENOENT) return std::make_shared<const Sections>(1);
    CannotRead(fileName, errno);
  }
  // A FIFO or device in its place would block the open or the read; only a regular file is read.
  if (!S_ISREG(info.st_mode)) CannotRead(fileName, kNotARegularFile);
  // The cache is checked with the stat identity before any open, so an unchanged file costs no
  // open or read.
  if (auto sections = ParsedFiles<Sections>::Find(fileName, FileIdentity(info))) return sections;
  // O_NONBLOCK keeps the open from waiting if something other than a regular file took the path
  // after the stat; the fstat check below then rejects it.
  FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    // The file vanished between the stat and the open.
    if (errno == ENOENT) return std::make_shared<const Sections>(1);
    CannotRead(fileName, errno);
  }
  // Examined again on the open descriptor, since the path may have been replaced after the stat;
  // the identity cached is the identity of the file actually read.
  if (::fstat(fd.get(), &info) != 0) CannotRead(fileName, errno);
  if (!S_ISREG(info.st_mode)) CannotRead(fileName, kNotARegularFile);
  auto sections =
      std::make_shared<const Sections>(Parse(ReadOpenFile(fd.get(), fileName, static_cast<std::size_t>(info.st_size))));
  ParsedFiles<Sections>::Keep(fileName, FileIdentity(info), sections);
  return sections;
}

TIniFile::Sections TIniFile::Parse(std::string_view text) {
  Sections sections(1);  // the lines before the first section header
  for (std::string_view line : TextLines(text)) {
    std::string_view trimmed = platform::Trim(line, kBlanks);
    // A header needs '[' first and a ']' somewhere after it. The name is the trimmed text between
    // them, and anything after ']' is dropped, so "[ Form ] x" names Form. The header line is not
    // kept; UpdateFile writes it again from the name.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos) {
      sections.push_back({std::string(platform::Trim(trimmed.substr(1, trimmed.find(']') - 1), kBlanks)), {}});
      continue;
    }
    // Every non-header line is kept word for word; spans are set only for key lines.
    Line kept{std::string(line)};
    std::size_t equals = trimmed.find('=');
    // A line starting with ';' or '#' stays a comment even when it holds '='.
    if (equals != std::string_view::npos && trimmed.front() != ';' && trimmed.front() != '#') {
      std::string_view key = platform::Trim(trimmed.substr(0, equals), kBlanks);
      std::string_view value = platform::Trim(trimmed.substr(equals + 1), kBlanks);
      // Offsets index the untrimmed line: "  Width = 800" puts the key at 2 with length 5 and the
      // value at 10 with length 3. "=x" has an empty key, and keyLength 0 leaves it a plain line.
      kept.keyStart = static_cast<std::uint32_t>(key.data() - line.data());
      kept.keyLength = static_cast<std::uint32_t>(key.size());
      kept.valueStart = static_cast<std::uint32_t>(value.data() - line.data());
      kept.valueLength = static_cast<std::uint32_t>(value.size());
    }
    sections.back().lines.push_back(std::move(kept));
  }
  return sections;
}

// sections_ may be the parse shared through the cache with other objects. The first write copies
// it into own_ and points sections_ there, so later reads see the writes and the cached parse
// never changes.
TIniFile::Sections& TIniFile::Writable() {
  if (!own_) {
    own_ = std::make_shared<Sections>(*sections_);
    sections_ = own_;
  }
  return *own_;
}

// Builds the text with no blanks: key "Max" and value "1" give "Max=1", with the key at 0 (length
// 3) and the value at 4 (length 1).
TIniFile::Line TIniFile::KeyLine(std::string_view key, std::string_view value) {
  Line line{std::string(key) + "=" + std::string(value)};
  line.keyLength = static_cast<std::uint32_t>(key.size());
  line.valueStart = line.keyLength + 1;
  line.valueLength = static_cast<std::uint32_t>(value.size());
  return line;
}

// The unnamed leading section is skipped, so no name finds it, not even an empty one; when a name
// repeats, the first in file order wins.
const TIniFile::Section* TIniFile::FindSection(std::string_view section) const {
  for (const Section& candidate : *sections_)
    if (!candidate.name.empty() && platform::EqualsIgnoringCase(candidate.name, section)) return &candidate;
  return nullptr;
}

// The first matching key line in the first matching section is the one read and written.
const TIniFile::Line* TIniFile::FindKey(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (!found) return nullptr;
  for (const Line& line : found->lines)
    if (line.IsKey() && platform::EqualsIgnoringCase(line.key(), key)) return &line;
  return nullptr;
}

std::optional<std::string_view> TIniFile::Find(std::string_view section, std::string_view key) const {
  const Line* line = FindKey(section, key);
  if (!line) return std::nullopt;
  // The view points into this object's line text, so it holds only while that text is unchanged;
  // ReadString copies it.
  return line->value();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  return std::string(Find(section, key).value_or(defaultValue));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  std::optional<std::string_view> value = Find(section, key);
  // A key that is present but not a whole number gives the default, just as a missing key does.
  return value ? ParseInteger(*value).value_or(defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // Goes through ReadInteger: "2" and "-1" are true, "0" is false, and "yes" gives the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// Covers only the first section of that name, with the key spellings as they stand in the file.
std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* found = FindSection(section))
    for (const Line& line : found->lines)
      if (line.IsKey()) keys.emplace_back(line.key());
  return keys;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  constexpr std::string_view kLineBreaks = "\r\n";
  // Checked before anything changes, so a refused write leaves the object as it was. A key with
  // blanks at either end is refused because Parse trims keys, so it would never be found again as
  // given.
  if (section.empty() || key.empty() || section.find_first_of(kLineBreaks) != std::string_view::npos ||
      key.find_first_of(kLineBreaks) != std::string_view::npos ||
      value.find_first_of(kLineBreaks) != std::string_view::npos || key.find('=') != std::string_view::npos ||
      section.find(']') != std::string_view::npos || platform::Trim(key, kBlanks) != key)
    throw StoreError("The settings file cannot hold [" + std::string(section) + "] " + std::string(key) +
                     " with this value: it would break the file's lines");
  // An unchanged value neither copies the shared parse nor sets modified_, so UpdateFile then
  // writes nothing.
  if (const Line* line = FindKey(section, key); line && line->value() == value) return;
  Sections& sections = Writable();
  Section* found = nullptr;
  for (Section& candidate : sections)
    if (!candidate.name.empty() && platform::EqualsIgnoringCase(candidate.name, section)) {
      found = &candidate;
      break;
    }
  if (!found) {
    // A missing section goes at the end; UpdateFile writes its header from this name.
    sections.push_back({std::string(section), {}});
    found = &sections.back();
  }
  modified_ = true;
  for (Line& line : found->lines) {
    if (!line.IsKey() || !platform::EqualsIgnoringCase(line.key(), key)) continue;
    // The key is copied into a string first because line.key() views the text this assignment
    // replaces; the file's spelling of the key is kept.
    line = KeyLine(std::string(line.key()), value);
    return;
  }
  // A new key goes after the section's last key, ahead of the blank lines that part it from the next.
  auto at = found->lines.end();
  // Steps back over trailing lines that are blank after trimming: with lines "a=1", "", "" the new
  // key lands at index 1. A trailing comment line stops the walk, so the key goes after it.
  while (at != found->lines.begin() && !std::prev(at)->IsKey() && platform::Trim(std::prev(at)->text, kBlanks).empty())
    --at;
  found->lines.insert(at, KeyLine(key, value));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::UpdateFile() {
  if (!modified_) return;
  // Writing would replace the file with defaults plus this object's writes, losing whatever the
  // unreadable file held.
  if (readFailed_)
    throw StoreError("The settings file " + fileName_.string() + " could not be read; it is not written over");
  std::string text;
  // The unnamed section gets no header, and each kept line is followed by "\n".
  for (const Section& section : *sections_) {
    if (!section.name.empty()) text += "[" + section.name + "]\n";
    for (const Line& line : section.lines) text += line.text + "\n";
  }
  ReplaceFile(fileName_, text, disk_);
  // A later file could take the old one's inode, size and times within one clock tick; forgetting the
  // parse of the file just replaced keeps the next reader from taking it for the new one.
  ParsedFiles<Sections>::Forget(fileName_);
  // Cleared only after ReplaceFile returns, so if it throws, the changes stay pending for another
  // UpdateFile.
  modified_ = false;
}

}  // namespace wendrel::app
