#include "app/feed/earlier_headline_sheets.h"

#include <cstddef>
#include <cstdint>

#include "app/feed/fingerprint_detail.h"

namespace wendrel::app {

namespace {

struct WrittenSheet {
  std::size_t bytes;
  std::uint64_t fingerprint;  // Fingerprint of the whole text
};

// Every headline sheet the reader has written before the current one, oldest first. When the sheet changes,
// the text it had until then (StyleSheetText(HeadlineSheet())) is added here.
constexpr WrittenSheet kEarlierSheets[] = {
    {2541, 0xefc9ad4a43cd126fULL},  // the first
    {2832, 0x920bbf6c5000641dULL},  // wide images and tables fit the page
    {2909, 0x229beb2102b3cb60ULL},  // the feed's text isolated in bdi and dir="auto"
};

}  // namespace

bool IsEarlierHeadlineSheet(std::string_view text) {
  for (const WrittenSheet& sheet : kEarlierSheets)
    if (text.size() == sheet.bytes && Fingerprint(text) == sheet.fingerprint) return true;
  return false;
}

}  // namespace wendrel::app
