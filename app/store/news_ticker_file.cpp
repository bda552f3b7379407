#include "app/store/news_ticker_file.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "app/feed/text_filters.h"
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
    // At the last line end as TextLines reads them: LF, or CR in a file without LF.
    std::size_t lastBreak = text.rfind('\n', kMaxNewsTickerBytes - 1);
    if (text.find('\n') == std::string::npos) lastBreak = text.rfind('\r', kMaxNewsTickerBytes - 1);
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
  // A lone CR inside a line of a file with LF line ends shows as the blank the writer would have made.
  std::replace(item.text1.begin(), item.text1.end(), '\r', ' ');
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
  for (std::string_view line : TextLines(*text)) items.push_back(ParseTickerLine(line, i++));
  return items;
}

}  // namespace wendrel::app
