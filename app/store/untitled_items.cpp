#include "app/store/untitled_items.h"

#include "app/feed/html_sanitiser.h"
#include "app/feed/normalise.h"
#include "app/feed/text_direction.h"
#include "app/feed/visible_characters.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "platform/text_kit.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
// A cut at a word keeps at least this many characters; text with no blank that far in (Chinese or Japanese,
// a long address) is cut between characters instead.
constexpr std::size_t kShortestWordCut = kUntitledHeadlineChars / 2;

// Whether a stored title, HTML for the page, shows nothing.
bool IsUntitled(std::string_view title) {
  // Nearly every title starts with a character it shows, and needs no parse.
  const std::string_view start = platform::TrimStart(title);
  if (!start.empty() && start[0] > ' ' && start[0] < 0x7F && start[0] != '&' && start[0] != '<') return false;
  return ShowsNothing(HtmlText(title));
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte position where the character after the first count characters of UTF-8 text starts; npos when the
// text holds no more than count characters.
std::size_t CharacterEnd(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (IsContinuationByte(text[pos])) continue;
    if (characters++ == count) return pos;
  }
  return std::string_view::npos;
}

// The line cut at a word near kUntitledHeadlineChars characters, with "…" behind a cut. A cut never parts what a
// reader sees as one character (a letter and its accents, an emoji sequence).
std::string ShortLine(std::string_view line) {
  std::size_t cut = CharacterEnd(line, kUntitledHeadlineChars);
  if (cut == std::string_view::npos) return std::string(line);
  // The last blank before the character that does not fit (or that character itself) ends the last whole word.
  const std::size_t blank = line.rfind(' ', cut);
  if (blank != std::string_view::npos && CharacterEnd(line, kShortestWordCut) <= blank) cut = blank;
  return std::string(line.substr(0, ClusterStart(line, cut))) + std::string(kEllipsis);
}

}  // namespace

std::string UntitledHeadline(std::string_view descriptionHtml, std::string_view link) {
  const std::string line = HtmlTextLine(descriptionHtml);
  const bool described = !ShowsNothing(line) && line != kNoDescriptionText;
  if (!described && link == "#") return {};
  return TitleOfText(WithoutUnpairedDirectionControls(ShortLine(described ? std::string_view(line) : link)));
}

void TitleUntitledItems(xml::TXpDocument& document) {
  for (xml::TXpElement* item : ArticleItems(document)) {
    xml::TXpNode* title = ContentChild(*item, kItemTitle);
    if (!title || title->NodeType() != xml::ELEMENT_NODE || !IsUntitled(NodeText(*title))) continue;
    const std::string headline = UntitledHeadline(ChildText(*item, kItemDescription), ChildText(*item, kItemLink));
    if (headline.empty()) continue;
    title->ClearChildNodes();
    title->AppendChild(document.CreateTextNode(xml::XpFromUtf8(headline)));
  }
}

}  // namespace wendrel::app
