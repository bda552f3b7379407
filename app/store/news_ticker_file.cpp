#include "app/store/news_ticker_file.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "app/store/ticker_lines.h"

namespace wendrel::app {

namespace {

// The text after marker up to the next "|"; none when the line lacks the marker.
std::optional<std::string_view> Field(std::string_view line, std::string_view marker) {
  std::size_t start = line.find(marker);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(start + marker.size());
  return rest.substr(0, rest.find('|'));
}

std::string_view FirstField(std::string_view line) {
  std::size_t first = line.find('|');
  if (first == std::string_view::npos) return {};
  std::string_view rest = line.substr(first + 1);
  return rest.substr(0, rest.find('|'));
}

// Lines as a text file holds them: ended by CR LF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return lines;
}

// The file's first kMaxNewsTickerBytes, ended after the last whole line when the file is longer;
// none when it cannot be read.
std::optional<std::string> ReadWholeLines(const std::filesystem::path& file) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  if (error || !in) return std::nullopt;
  std::string text(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMaxNewsTickerBytes + 1)), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxNewsTickerBytes) {
    std::size_t lastBreak = text.find_last_of("\r\n", kMaxNewsTickerBytes - 1);
    text.resize(lastBreak == std::string::npos ? 0 : lastBreak);
  }
  return text;
}

}  // namespace

void WriteNewsTicker(const std::filesystem::path& newsFolder, const std::vector<std::string>& lines, const Disk& disk) {
  if (lines.empty()) return;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  ReplaceFile(newsFolder / kNewsTickerFileName, text, disk);
}

TickerItem ParseTickerLine(std::string_view line, int i) {
  std::string number = std::to_string(i);
  TickerItem item;
  item.text1 = std::string(TickerTitle(Field(line, "|T" + number + "|").value_or(FirstField(line))));
  item.hyperlink = TickerLink(Field(line, "|H" + number + "|").value_or(FirstField(line)));
  return item;
}

std::optional<std::vector<TickerItem>> LoadNetworkTicker(const std::filesystem::path& newsFolder) {
  std::filesystem::path file = newsFolder / kNewsTickerFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  // Unreadable counts as missing: the ticker keeps its items.
  std::optional<std::string> text = ReadWholeLines(file);
  if (!text) return std::nullopt;
  std::vector<TickerItem> items;
  int i = 0;
  for (std::string_view line : SplitLines(*text)) items.push_back(ParseTickerLine(line, i++));
  return items;
}

}  // namespace wendrel::app
