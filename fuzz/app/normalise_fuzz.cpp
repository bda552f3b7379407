// Feeds come from strangers: any bytes must decode and normalise without a crash, a hang or a leak, the
// decoded text must be UTF-8 of characters XML allows, and every local file name made from them must stay a
// plain name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/feed/feed_encoding.h"
#include "app/feed/local_file_names.h"
#include "app/feed/normalise.h"
#include "app/feed/text_filters.h"
#include "xml/utf8_text.h"

namespace {

// Well-formed UTF-8 (it survives the way through UTF-16 unchanged) without a control other than tab, line
// feed and carriage return, and without U+FFFE and U+FFFF.
bool IsXmlText(const std::string& text) {
  if (wendrel::xml::XpToUtf8(wendrel::xml::XpFromUtf8(text)) != text) return false;
  for (const char ch : text) {
    if (const auto c = static_cast<unsigned char>(ch); c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return text.find("\xEF\xBF\xBE") == std::string::npos && text.find("\xEF\xBF\xBF") == std::string::npos;
}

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
  const FeedText decoded = DecodeFeedBody(std::string(body));
  if (decoded.encoding.readable && !IsXmlText(decoded.text)) std::abort();
  FeedNormaliser normaliser(dates, {24, {".mp3", ".pdf"}, "http://feeds.example/news/feed.xml"});
  const NormalisedFeed feed = normaliser.NormaliseFeedText(TrimDoubleSpace(decoded.text));
  if (feed.entries.size() < 7 || feed.entries.back() != "</rss>") std::abort();

  if (!IsPlainFileName(Strip(body)) || !IsPlainFileName(StripPod(body))) std::abort();
  return 0;
}
