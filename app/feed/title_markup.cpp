#include "app/feed/title_markup.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/feed/html_sanitiser.h"
#include "app/feed/text_filters.h"
#include "platform/text_kit.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

// The length of an HTML reference at text[pos] written with its ";" ("&lt;", "&#8211;"); 0 when none.
std::size_t HtmlReferenceLength(std::string_view text, std::size_t pos) {
  constexpr std::size_t kMaxReference = 12;
  std::size_t end = pos + 1;
  while (end < text.size() && end - pos < kMaxReference &&
         ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z') ||
          (text[end] >= '0' && text[end] <= '9') || text[end] == '#')) {
    ++end;
  }
  return end > pos + 1 && end < text.size() && text[end] == ';' ? end + 1 - pos : 0;
}

// The markup character of HTML ("<", ">", "&" or a quote) a reference such as "&lt;" or "&#x26;" stands for;
// 0 for a reference to any other character.
char MarkupCharacter(std::string_view reference) {
  static constexpr std::pair<std::string_view, char> kNames[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  const std::string_view body = reference.substr(1, reference.size() - 2);
  if (body.empty() || body.front() != '#') {
    const auto* named =
        std::find_if(std::begin(kNames), std::end(kNames), [body](const auto& entry) { return entry.first == body; });
    return named == std::end(kNames) ? 0 : named->second;
  }
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return 0;
  unsigned code = 0;
  for (const char c : digits) {
    const int digit = c >= '0' && c <= '9'                            ? c - '0'
                      : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                      : -1;
    if (digit < 0) return 0;
    code = code * (hex ? 16 : 10) + static_cast<unsigned>(digit);
  }
  const bool markup = code == '<' || code == '>' || code == '&' || code == '"' || code == '\'';
  return markup ? static_cast<char>(code) : 0;
}

}  // namespace

std::string TextTitleXml(std::string_view raw) {
  std::string html;
  std::string text;  // characters read and not yet written as the title's HTML
  const auto writeText = [&] {
    html += TitleOfText(text);
    text.clear();
  };
  for (std::size_t pos = 0; pos < raw.size();) {
    if (raw.compare(pos, kCDataOpen.size(), kCDataOpen) == 0) {
      const std::size_t start = pos + kCDataOpen.size();
      const std::size_t close = std::min(raw.find(kCDataClose, start), raw.size());
      text.append(raw.substr(start, close - start));
      pos = std::min(close + kCDataClose.size(), raw.size());
    } else if (const std::size_t length = raw[pos] == '&' ? ReferenceLength(raw, pos) : 0; length > 0) {
      xml::XpAppendUtf8(text, ReferencedCharacter(raw.substr(pos, length)));
      pos += length;
    } else if (const std::size_t htmlLength = raw[pos] == '&' ? HtmlReferenceLength(raw, pos) : 0; htmlLength > 0) {
      // A reference XML does not declare ("&hellip;") stays one in the title's HTML, which reads it as its
      // publisher meant it.
      writeText();
      html.append(raw.substr(pos, htmlLength));
      pos += htmlLength;
    } else {
      text += raw[pos++];
    }
  }
  writeText();
  return platform::EscapeMarkup(html, platform::kTextMarkupAndGt);
}

std::string HtmlTitleXml(std::string_view html) {
  std::string xml;
  xml.reserve(html.size() + 16);
  for (std::size_t pos = 0; pos < html.size(); ++pos) {
    const char c = html[pos];
    if (c == '<') {
      xml += "&lt;";
    } else if (c == '>') {
      xml += "&gt;";
    } else if (c != '&') {
      xml += c;
    } else if (const std::size_t length = HtmlReferenceLength(html, pos); length == 0) {
      xml += "&amp;";
    } else {
      const std::string_view reference = html.substr(pos, length);
      // A reference the normalised text's parser resolves goes as it is; one to a markup character, or
      // one the parser would not take, stays a reference in the title's text.
      if (MarkupCharacter(reference) != 0 || ReferenceLength(reference, 0) != length) {
        xml += "&amp;";
        xml += reference.substr(1);
      } else {
        xml += reference;
      }
      pos += length - 1;
    }
  }
  return xml;
}

std::string HtmlOfXmlText(std::string_view raw) {
  std::string html;
  html.reserve(raw.size());
  for (std::size_t pos = 0; pos < raw.size();) {
    if (raw.compare(pos, kCDataOpen.size(), kCDataOpen) == 0) {
      const std::size_t start = pos + kCDataOpen.size();
      const std::size_t close = std::min(raw.find(kCDataClose, start), raw.size());
      html.append(raw.substr(start, close - start));
      pos = std::min(close + kCDataClose.size(), raw.size());
      continue;
    }
    const std::size_t length = raw[pos] == '&' ? ReferenceLength(raw, pos) : 0;
    const char markup = length > 0 ? MarkupCharacter(raw.substr(pos, length)) : 0;
    if (markup != 0) {
      html += markup;
      pos += length;
    } else {
      html += raw[pos++];
    }
  }
  return html;
}

}  // namespace wendrel::app
