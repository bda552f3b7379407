#include "app/settings/ini_file.h"

#include <charconv>
#include <iterator>
#include <optional>
#include <utility>
#include <system_error>

namespace wendrel::app {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<int> ParseInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string KeyLine(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + std::string(value);
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path fileName, const Disk& disk) : fileName_(std::move(fileName)), disk_(disk) {
  sections_.push_back({});
  std::error_code error;
  if (!std::filesystem::exists(fileName_, error)) return;
  std::string text;
  try {
    text = ReadFileBytes(fileName_);
  } catch (const StoreError&) {
    // Reads then give the defaults; UpdateFile refuses to write over keys it could not see.
    readFailed_ = true;
    return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;

    std::string_view trimmed = Trim(line);
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos) {
      sections_.push_back({std::string(Trim(trimmed.substr(1, trimmed.find(']') - 1))), {}});
      continue;
    }
    Line kept{std::string(line), {}, {}};
    std::size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos && trimmed.front() != ';' && trimmed.front() != '#') {
      kept.key = std::string(Trim(trimmed.substr(0, equals)));
      kept.value = std::string(Trim(trimmed.substr(equals + 1)));
    }
    sections_.back().lines.push_back(std::move(kept));
  }
}

const TIniFile::Section* TIniFile::FindSection(std::string_view section) const {
  for (const Section& candidate : sections_)
    if (!candidate.name.empty() && SameName(candidate.name, section)) return &candidate;
  return nullptr;
}

TIniFile::Section* TIniFile::FindSection(std::string_view section) {
  return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

const TIniFile::Line* TIniFile::FindKey(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (!found) return nullptr;
  for (const Line& line : found->lines)
    if (!line.key.empty() && SameName(line.key, key)) return &line;
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  const Line* line = FindKey(section, key);
  return line ? line->value : std::string(defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const Line* line = FindKey(section, key);
  if (!line) return defaultValue;
  return ParseInteger(line->value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* found = FindSection(section))
    for (const Line& line : found->lines)
      if (!line.key.empty()) keys.push_back(line.key);
  return keys;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section* found = FindSection(section);
  if (!found) {
    sections_.push_back({std::string(section), {}});
    found = &sections_.back();
  }
  for (Line& line : found->lines) {
    if (line.key.empty() || !SameName(line.key, key)) continue;
    if (line.value == value) return;
    line.value = std::string(value);
    line.text = KeyLine(line.key, value);
    modified_ = true;
    return;
  }
  // A new key goes after the section's last key, ahead of the blank lines that part it from the next.
  auto at = found->lines.end();
  while (at != found->lines.begin() && std::prev(at)->key.empty() && Trim(std::prev(at)->text).empty()) --at;
  found->lines.insert(at, Line{KeyLine(key, value), std::string(key), std::string(value)});
  modified_ = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::UpdateFile() {
  if (!modified_) return;
  if (readFailed_)
    throw StoreError("The settings file " + fileName_.string() + " could not be read; it is not written over");
  std::string text;
  for (const Section& section : sections_) {
    if (!section.name.empty()) text += "[" + section.name + "]\n";
    for (const Line& line : section.lines) text += line.text + "\n";
  }
  ReplaceFile(fileName_, text, disk_);
  modified_ = false;
}

}  // namespace wendrel::app
