// Feeds come from strangers: any bytes must normalise without a crash, a hang or a leak, and every
// local file name made from them must stay a plain name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/feed/local_file_names.h"
#include "app/feed/normalise.h"
#include "app/feed/text_filters.h"

namespace {

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name.find("..") != std::string::npos) return false;
  for (const char ch : name) {
    if (const auto c = static_cast<unsigned char>(ch); c == '/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel::app;
  static const SystemClock clock;
  static const FixedTimeZone zone(std::chrono::minutes{330});
  static const FeedDates dates(clock, zone);

  const std::string_view body(reinterpret_cast<const char*>(data), size);
  FeedNormaliser normaliser(dates, {24, {".mp3", ".pdf"}, "http://feeds.example/news/feed.xml"});
  const NormalisedFeed feed = normaliser.NormaliseFeedText(TrimDoubleSpace(body));
  if (feed.entries.size() < 7 || feed.entries.back() != "</rss>") std::abort();

  if (!IsPlainFileName(Strip(body)) || !IsPlainFileName(StripPod(body))) std::abort();
  return 0;
}
