// Titles and descriptions come from strangers: any markup must sanitise without a crash, a hang or a
// leak into a result that holds nothing outside the allow-list and sanitises to itself again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/feed/html_sanitiser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel::app;
  if (size == 0) return 0;
  // The first byte chooses whether relative addresses have a base to resolve against.
  const std::string_view base = data[0] & 1 ? "http://feed.example/news/item.html" : "";
  const std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string sanitised = SanitiseHtml(html, base);
  if (!HoldsOnlyAllowedMarkup(sanitised)) std::abort();
  if (SanitiseHtml(sanitised, base) != sanitised) std::abort();

  const std::string title = PlainTitle(html);
  if (PlainTitle(title) != title) std::abort();
  return 0;
}
