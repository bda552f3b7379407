#include "app/store/news_ticker_file.h"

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

}  // namespace

void WriteNewsTicker(const std::filesystem::path& newsFolder, const std::vector<std::string>& lines,
                     const Disk& disk) {
  if (lines.empty()) return;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  ReplaceFile(newsFolder / kNewsTickerFileName, text, disk);
}

TickerItem ParseTickerLine(std::string_view line, int i) {
  std::string number = std::to_string(i);
  TickerItem item;
  item.text1 = std::string(Field(line, "|T" + number + "|").value_or(FirstField(line)));
  item.hyperlink = TickerLink(Field(line, "|H" + number + "|").value_or(FirstField(line)));
  return item;
}

std::optional<std::vector<TickerItem>> LoadNetworkTicker(const std::filesystem::path& newsFolder) {
  std::filesystem::path file = newsFolder / kNewsTickerFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::string text;
  try {
    text = ReadFileBytes(file);
  } catch (const StoreError&) {
    return std::nullopt;  // unreadable counts as missing: the ticker keeps its items
  }
  std::vector<TickerItem> items;
  int i = 0;
  for (std::string_view line : SplitLines(text)) items.push_back(ParseTickerLine(line, i++));
  return items;
}

}  // namespace wendrel::app
