/*
 * Finds attribute values in the raw text of an open tag and turns raw XML text into addresses.
 * FindAttribute locates a quoted value and AttributeValue returns it as written. UrlFromXmlText
 * copies CDATA sections as they stand, resolves references outside them and percent-encodes any
 * character beyond ASCII. ElementBase and StoredLink pass that address to ResolveUrl or WebAddress
 * against a base, and StoredLink then escapes the result; no state is kept between calls.
 */
#include "app/feed/feed_links.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/feed/text_filters.h"
#include "app/feed/web_address.h"
#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The UTF-8 bytes of a character beyond ASCII, each as "%" and two hex digits.
void AppendPercentEncoded(std::string& out, char32_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  unsigned char bytes[4];
  std::size_t count = 0;
  // Callers pass only characters from 0x80 up. For example, U+00E9: 0xE9 >> 6 = 3 gives 0xC3, and
  // 0xE9 & 0x3F = 0x29 gives 0xA9, so the result is "%C3%A9".
  if (code < 0x800) {
    bytes[count++] = static_cast<unsigned char>(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    bytes[count++] = static_cast<unsigned char>(0xE0 | (code >> 12));
    bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  } else {
    bytes[count++] = static_cast<unsigned char>(0xF0 | (code >> 18));
    bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  }
  // The last continuation byte carries the low six bits for every length, so it is written after
  // the branches.
  bytes[count++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  for (std::size_t i = 0; i < count; ++i) {
    out += '%';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xF];
  }
}

}  // namespace

std::optional<AttributeSpan> FindAttribute(std::string_view attributes, std::string_view name) {
  for (std::size_t at = attributes.find(name); at != std::string_view::npos; at = attributes.find(name, at + 1)) {
    // A match counts only at the text's start or after a blank, so "name" is not found inside
    // "data-name".
    if (at > 0 && !IsBlank(attributes[at - 1])) continue;
    std::size_t pos = at + name.size();
    while (pos < attributes.size() && IsBlank(attributes[pos])) ++pos;
    if (pos >= attributes.size() || attributes[pos] != '=') continue;
    ++pos;
    while (pos < attributes.size() && IsBlank(attributes[pos])) ++pos;
    // Once the name and its "=" are found, an unquoted value ends the search with none; later
    // matches are not tried.
    if (pos >= attributes.size() || (attributes[pos] != '"' && attributes[pos] != '\'')) return std::nullopt;
    const std::size_t close = attributes.find(attributes[pos], pos + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // Example: for attributes "a='b'" and name "a", the quote stands at 2 and closes at 4, giving
    // begin 3 and length 1.
    return AttributeSpan{pos + 1, close - pos - 1};
  }
  return std::nullopt;
}

std::string_view AttributeValue(std::string_view attributes, std::string_view name) {
  const std::optional<AttributeSpan> span = FindAttribute(attributes, name);
  return span ? attributes.substr(span->begin, span->length) : std::string_view();
}

std::string UrlFromXmlText(std::string_view raw) {
  std::string url;
  url.reserve(raw.size());
  for (std::size_t pos = 0; pos < raw.size();) {
    if (raw.compare(pos, kCDataOpen.size(), kCDataOpen) == 0) {
      const std::size_t start = pos + kCDataOpen.size();
      const std::size_t close = raw.find(kCDataClose, start);
      // A CDATA section that is never closed takes the rest of the text.
      url.append(raw.substr(start, close == std::string_view::npos ? std::string_view::npos : close - start));
      pos = close == std::string_view::npos ? raw.size() : close + kCDataClose.size();
      continue;
    }
    // An "&" that starts no reference (length 0) is copied as it stands, like any other byte.
    const std::size_t length = raw[pos] == '&' ? ReferenceLength(raw, pos) : 0;
    if (length == 0) {
      url += raw[pos++];
      continue;
    }
    const char32_t code = ReferencedCharacter(raw.substr(pos, length));
    // A referenced character below 0x80 is appended as that byte; any other one is appended as its
    // percent-encoded UTF-8 bytes.
    if (code < 0x80)
      url += static_cast<char>(code);
    else
      AppendPercentEncoded(url, code);
    pos += length;
  }
  return url;
}

std::string ElementBase(std::string_view parentBase, std::string_view attributes) {
  const std::optional<AttributeSpan> base = FindAttribute(attributes, "xml:base");
  if (!base) return std::string(parentBase);
  return ResolveUrl(parentBase, UrlFromXmlText(attributes.substr(base->begin, base->length)));
}

std::string StoredLink(std::string_view base, std::string_view raw) {
  const std::string reference = UrlFromXmlText(raw);
  // A blank reference would stand for the feed itself, which is no article.
  if (reference.find_first_not_of(" \t\r\n") == std::string::npos) return {};
  return platform::EscapeMarkup(WebAddress(base, reference), platform::kAllMarkup);
}

}  // namespace wendrel::app
