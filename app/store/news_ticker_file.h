#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/file_replace.h"

namespace wendrel::app {

// The ticker lines of the last poll, in the news folder; in network-client mode also the hand-over
// file from the machine that polls.
inline constexpr std::string_view kNewsTickerFileName = "newsticker.txt";

// One headline of the ticker control as the ticker file gives it.
struct TickerItem {
  std::string text1;
  std::string hyperlink;
  std::uint32_t backgroundRgb = 0xFFFFFF;  // white
  std::string fontName = "Arial";
  int fontSize = 12;
  std::uint32_t fontColorRgb = 0x000080;  // navy
  int margin = 8;

  friend bool operator==(const TickerItem&, const TickerItem&) = default;
};

// Saves the cycle's ticker lines, each ended by CR LF, replacing the old file. No lines leave the old
// file in place. Raises StoreError when the file cannot be written (the old file stays).
void WriteNewsTicker(const std::filesystem::path& newsFolder, const std::vector<std::string>& lines,
                     const Disk& disk = RealDisk());

// The ticker file is read up to this size, in whole lines; another machine may write it.
inline constexpr std::size_t kMaxNewsTickerBytes = 8 << 20;

// The title and link of line i of the ticker file. When the line does not carry its own number i,
// both are the text between the line's first and second "|". The title is cut as TickerTitle cuts
// it, with a CR in it made a blank; a link that TickerLink refuses becomes empty.
TickerItem ParseTickerLine(std::string_view line, int i);

// The ticker's items read from the news folder's ticker file, from its whole lines within the first
// kMaxNewsTickerBytes; none when there is no such file (the ticker keeps the items it has).
std::optional<std::vector<TickerItem>> LoadNetworkTicker(const std::filesystem::path& newsFolder);

}  // namespace wendrel::app
