#include "app/feed/feed_body_text.h"

#include <algorithm>
#include <iterator>

#include "app/feed/text_filters.h"
#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

// Whether the HTML at text[pos] names a pre element ("pre" followed by the end of the name), in any case.
bool NamesPre(std::string_view text, std::size_t pos) {
  if (pos + 3 > text.size() || platform::LowerCase(text.substr(pos, 3)) != "pre") return false;
  return pos + 3 == text.size() || std::string_view(" \t\r\n/>&").find(text[pos + 3]) != std::string_view::npos;
}

// The end tags of the feed elements that hold HTML, or items: no pre element of their HTML reaches past them.
bool EndsFeedElement(std::string_view text, std::size_t pos) {
  static constexpr std::string_view kEnds[] = {"</description", "</content", "</summary",           "</title",
                                               "</item",        "</entry",   "</media:description", "</itunes:summary"};
  return std::any_of(std::begin(kEnds), std::end(kEnds),
                     [&](std::string_view end) { return text.compare(pos, end.size(), end) == 0; });
}

}  // namespace

std::string KeepPreformattedSpace(std::string_view body) {
  static constexpr std::string_view kPreStarts[] = {"<pre", "<PRE", "&lt;pre", "&lt;PRE"};
  if (std::none_of(std::begin(kPreStarts), std::end(kPreStarts),
                   [body](std::string_view start) { return ContainsText(body, start); })) {
    return std::string(body);
  }
  std::string kept;
  kept.reserve(body.size() + 64);
  int openPres = 0;
  // The outermost open pre is an element of the feed's own markup (XHTML content), not HTML carried as text.
  bool preIsElement = false;
  bool inCData = false;
  bool inTag = false;
  for (std::size_t pos = 0; pos < body.size();) {
    if (!inCData && body.compare(pos, kCDataOpen.size(), kCDataOpen) == 0) {
      kept += kCDataOpen;
      pos += kCDataOpen.size();
      inCData = true;
      continue;
    }
    if (inCData && body.compare(pos, kCDataClose.size(), kCDataClose) == 0) {
      kept += kCDataClose;
      pos += kCDataClose.size();
      inCData = false;
      continue;
    }
    // "<" and ">" of the HTML: themselves, or references outside a CDATA section.
    const char c = body[pos];
    const std::size_t less = c == '<' ? 1 : !inCData && body.compare(pos, 4, "&lt;") == 0 ? 4 : 0;
    const std::size_t greater = c == '>' ? 1 : !inCData && body.compare(pos, 4, "&gt;") == 0 ? 4 : 0;
    if (less > 0) {
      const std::size_t name = pos + less;
      const bool closing = name < body.size() && body[name] == '/';
      if (NamesPre(body, name + (closing ? 1 : 0))) {
        if (!closing && openPres == 0) preIsElement = !inCData && less == 1;
        openPres = closing ? std::max(0, openPres - 1) : openPres + 1;
      } else if (!inCData && less == 1 && EndsFeedElement(body, pos))
        openPres = 0;
      inTag = true;
    } else if (greater > 0) {
      inTag = false;
    }
    if (openPres > 0 && !inTag && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      // A CR LF pair is one line end. In HTML carried as escaped text the reference is escaped too, so that
      // the XML text holds the HTML reference; in a CDATA section or the feed's own markup it is written as it
      // stands, as that markup is kept as HTML.
      if (c != '\r' || pos + 1 == body.size() || body[pos + 1] != '\n') {
        const std::string_view reference = c == ' ' ? "&#32;" : c == '\t' ? "&#9;" : "&#10;";
        if (inCData || preIsElement) {
          kept += reference;
        } else {
          kept += "&amp;";
          kept += reference.substr(1);
        }
      }
      ++pos;
      continue;
    }
    const std::size_t length = std::max<std::size_t>({less, greater, 1});
    kept.append(body.substr(pos, length));
    pos += length;
  }
  return kept;
}

std::string FeedTextOfBody(std::string_view text) { return TrimDoubleSpace(KeepPreformattedSpace(text)); }

}  // namespace wendrel::app
