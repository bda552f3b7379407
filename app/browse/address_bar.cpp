/*
 * Checks whether a typed address or a probed answer looks like a feed, and builds the address of a
 * feed search. The feed checks lower-case their input once and then look for fixed markers. The
 * search address percent-encodes the topic byte by byte and splices it into the service's
 * template.
 */
#include "app/browse/address_bar.h"

#include <array>

#include "app/feed/text_filters.h"
#include "platform/text_kit.h"

namespace wendrel::app {

namespace {

constexpr std::array<std::string_view, 4> kFeedEndings = {".xml", ".rdf", ".rss", "/rss"};
constexpr std::array<std::string_view, 3> kFeedFolders = {".xml/", ".rdf/", ".rss/"};

// These are the only bytes kept as they are. Every other byte, including each byte of a multi-byte
// UTF-8 character, becomes %XX.
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

bool SiteLooksLikeFeed(std::string_view text) {
  std::string lower = platform::LowerCase(text);
  for (std::string_view ending : kFeedEndings)
    if (lower.ends_with(ending)) return true;
  for (std::string_view folder : kFeedFolders)
    if (ContainsText(lower, folder)) return true;
  return false;
}

std::string FeedSearchAddress(std::string_view addressTemplate, std::string_view topic) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char ch : topic) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      // The high nibble comes first, in upper-case hex. A blank (0x20) gives "%20", and "é" (0xC3
      // 0xA9 in UTF-8) gives "%C3%A9".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  // Only the first placeholder is replaced. The template "a?q=|||&x=|||" with the topic "b c"
  // gives "a?q=b%20c&x=|||".
  std::size_t mark = addressTemplate.find(kSearchTopicPlaceholder);
  if (mark == std::string_view::npos) return std::string(addressTemplate) + encoded;
  return std::string(addressTemplate.substr(0, mark)) + encoded +
         std::string(addressTemplate.substr(mark + kSearchTopicPlaceholder.size()));
}

bool ProbeAnswerIsFeed(std::string_view body) {
  std::string lower = platform::LowerCase(body);
  // An "<html" anywhere vetoes the answer, so an XHTML page that starts with "<?xml" is not taken
  // for a feed.
  return (ContainsText(lower, "<?xml") || ContainsText(lower, "<rss")) && !ContainsText(lower, "<html");
}

}  // namespace wendrel::app
