#include "app/store/feed_body.h"

#include <array>
#include <string>

#include "xml/obj_model.h"

namespace wendrel::app {

namespace {

// The root element is looked for in this much of the body's start.
constexpr std::size_t kRootSearchBytes = 64 * 1024;
constexpr std::array<std::string_view, 3> kFeedRoots = {"rss", "RDF", "feed"};

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

// The start of the body as single bytes: a UTF-16 body (with its byte-order mark) loses its NULs,
// which leaves the markup of ASCII names readable.
std::string RootSearchText(std::string_view body) {
  std::string text(body.substr(0, kRootSearchBytes));
  bool utf16 =
      text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
  if (utf16) std::erase(text, '\0');
  return text;
}

}  // namespace

bool WellFormed(std::string_view body) {
  xml::TXpObjModel model;
  model.SetLoadExternalEntities(false);
  return model.LoadMemory(body.data(), body.size());
}

bool HasFeedRoot(std::string_view body) {
  const std::string text = RootSearchText(body);
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    std::string_view rest = std::string_view(text).substr(at);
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
      std::string_view name = rest.substr(1, end - 1);
      if (std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      for (std::string_view root : kFeedRoots)
        if (name == root) return true;
      return false;
    }
    if (skipTo == std::string::npos) return false;
    at = skipTo + 1;
  }
  return false;
}
}  // namespace wendrel::app
