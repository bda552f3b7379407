/*
 * Plain substring scans over raw feed text, done before any parsing. FindTag and FirstTagContents
 * take the first literal match of what they are given. FindElement matches a whole element name,
 * walks its open tag while honouring quotes, and returns views into text, so the text must outlive
 * the TagElement it returns.
 */
#include "app/feed/feed_tags.h"

#include <string>

namespace wendrel::app {

std::size_t FindTag(std::string_view tag, std::string_view text) {
  if (tag.empty()) return 0;
  const std::size_t found = text.find(tag);
  // The position is 1-based so that 0 can mean absent: a tag at the text's very start gives 1.
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string FirstTagContents(std::string_view openTag, std::string_view closeTag, std::string_view text) {
  if (openTag.empty() || closeTag.empty()) return {};
  const std::size_t open = text.find(openTag);
  if (open == std::string_view::npos) return {};
  const std::size_t start = open + openTag.size();
  const std::size_t close = text.find(closeTag, start);
  if (close == std::string_view::npos) return {};
  const std::string_view contents = text.substr(start, close - start);
  // For "<title type=\"html\">Hi" the contents are " type=\"html\">Hi", which become "Hi" behind
  // the `">`. For "<title>Hi" they are ">Hi", which loses its first character.
  return std::string(openTag == "<title" ? SkipOpenTagRest(contents) : contents);
}

std::string_view SkipOpenTagRest(std::string_view text) {
  const std::size_t quoteEnd = text.find("\">");
  if (quoteEnd != std::string_view::npos) return text.substr(quoteEnd + 2);
  return text.empty() ? text : text.substr(1);
}

std::optional<TagElement> FindElement(std::string_view text, std::string_view name, std::size_t from) {
  if (name.empty()) return std::nullopt;
  const std::string open = "<" + std::string(name);
  for (std::size_t less = text.find(open, from); less != std::string_view::npos; less = text.find(open, less + 1)) {
    std::size_t at = less + open.size();
    // The next character must end the name, so "<links" is passed over. A name at the very end of
    // the text goes on, and the loop below then gives none.
    if (at < text.size() && std::string_view(" \t\r\n/>").find(text[at]) == std::string_view::npos) continue;
    // The open tag ends at the first ">" outside a quoted attribute value.
    const std::size_t attributesStart = at;
    char quote = 0;
    for (; at < text.size() && (quote || text[at] != '>'); ++at) {
      // The first matching quote closes a value, so a ">" inside "a>b" does not end the tag.
      if (quote ? text[at] == quote : (text[at] == '"' || text[at] == '\'')) quote = quote ? 0 : text[at];
    }
    // An open tag that is never closed ends the search with none; later matches are not tried.
    if (at == text.size()) return std::nullopt;
    TagElement element;
    const bool empty = text[at - 1] == '/';
    element.attributes = text.substr(attributesStart, at - attributesStart - (empty ? 1 : 0));
    if (empty) {
      element.end = at + 1;
      return element;
    }
    const std::string close = "</" + std::string(name) + ">";
    // Nested elements of the same name end at the first close tag. The close tag must be written
    // exactly "</name>".
    const std::size_t closeAt = text.find(close, at + 1);
    if (closeAt == std::string_view::npos) return std::nullopt;
    element.contents = text.substr(at + 1, closeAt - at - 1);
    element.end = closeAt + close.size();
    return element;
  }
  return std::nullopt;
}

}  // namespace wendrel::app
