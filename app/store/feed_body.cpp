#include "app/store/feed_body.h"

#include <array>
#include <string>

#include "app/store/parse_error_text.h"
#include "xml/obj_model.h"
#include "xml/parser.h"

namespace wendrel::app {

namespace {

// The root element is looked for in this much of the body's start.
constexpr std::size_t kRootSearchBytes = 64 * 1024;
constexpr std::array<std::string_view, 3> kFeedRoots = {"rss", "RDF", "feed"};

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

// The root's end tag is looked for in this much of the body's end.
constexpr std::size_t kRootEndSearchBytes = 64 * 1024;

struct RootTag {
  std::string name;    // qualified; empty when the body's start holds no root element
  bool whole = false;  // the start tag ends in the body's start
};

// The document's root element as its start tag reads in the body's start.
RootTag RootOf(std::string_view body) {
  const std::string_view text = body.substr(0, kRootSearchBytes);
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    std::string_view rest = text.substr(at);
    std::size_t skipTo = std::string::npos;
    if (rest.starts_with("<?")) {
      skipTo = text.find("?>", at);
    } else if (rest.starts_with("<!--")) {
      skipTo = text.find("-->", at);
    } else if (rest.starts_with("<!")) {
      // A document type declaration, perhaps with an internal subset in brackets.
      std::size_t close = text.find('>', at);
      std::size_t bracket = text.find('[', at);
      if (bracket != std::string::npos && bracket < close) close = text.find("]", bracket);
      skipTo = close == std::string::npos ? close : text.find('>', close);
    } else {
      std::size_t end = 1;
      while (end < rest.size() && !IsNameEnd(rest[end])) ++end;
      return {std::string(rest.substr(1, end - 1)), rest.find('>') != std::string_view::npos};
    }
    if (skipTo == std::string::npos) return {};
    at = skipTo + 1;
  }
  return {};
}

bool IsFeedRoot(std::string_view name) {
  if (std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  for (std::string_view root : kFeedRoots)
    if (name == root) return true;
  return false;
}

// True when the end tag of the root element stands in the body's end (junk after it does not matter here).
bool HasRootEnd(std::string_view body, std::string_view rootName) {
  const std::size_t from = body.size() > kRootEndSearchBytes ? body.size() - kRootEndSearchBytes : 0;
  const std::string_view text = body.substr(from);
  const std::string endTag = "</" + std::string(rootName);
  std::size_t at = text.size();
  while (at > 0 && (at = text.rfind(endTag, at - 1)) != std::string::npos) {
    const std::size_t close = text.find_first_not_of(" \t\r\n", at + endTag.size());
    if (close != std::string::npos && text[close] == '>') return true;
  }
  return false;
}

}  // namespace

bool WellFormed(std::string_view body) {
  xml::TXpObjModel model;
  model.SetLoadExternalEntities(false);
  return model.LoadMemory(body.data(), body.size());
}

std::string ParseError(std::string_view body) {
  // The parser alone, without a tree: only its error is wanted.
  xml::TXpParser parser;
  parser.LoadExternalEntities = false;
  parser.ParseMemory(body.data(), body.size());
  return ParseErrorText(parser.Errors());
}

FeedBodyVerdict JudgeFeedBody(std::string_view body, bool lengthDeclared) {
  const RootTag root = RootOf(body);
  if (!IsFeedRoot(root.name)) return FeedBodyVerdict::NoFeed;
  // A root that opens and never ends is cut, unless the document parses after all (an end tag the search
  // cannot read). Garbage that breaks off inside the root's start tag holds no items and fails to parse.
  if (root.whole && !HasRootEnd(body, root.name) && !WellFormed(body))
    return lengthDeclared ? FeedBodyVerdict::Unended : FeedBodyVerdict::Cut;
  return FeedBodyVerdict::Feed;
}

bool MayStoreArticles(bool hasItems, std::string_view body) { return hasItems || WellFormed(body); }

}  // namespace wendrel::app
