#include "app/feed/feed_tags.h"

namespace wendrel::app {

std::size_t FindTag(std::string_view tag, std::string_view text) {
  if (tag.empty()) return 0;
  const std::size_t found = text.find(tag);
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
  return std::string(openTag == "<title" ? SkipOpenTagRest(contents) : contents);
}

std::string_view SkipOpenTagRest(std::string_view text) {
  const std::size_t quoteEnd = text.find("\">");
  if (quoteEnd != std::string_view::npos) return text.substr(quoteEnd + 2);
  return text.empty() ? text : text.substr(1);
}

}  // namespace wendrel::app
