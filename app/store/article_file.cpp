#include "app/store/article_file.h"

#include <stdexcept>

#include "app/feed/text_direction.h"
#include "app/feed/text_filters.h"
#include "app/store/content_children.h"
#include "app/store/stored_markup.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

// The declaration and the style-sheet instruction, each on its own line.
std::string ArticleHeader() {
  return "<?xml version=\"1.0\" encoding=\"" + std::string(StoredEncoding) + "\" ?>\r\n" +
         std::string(kHeadlinesStyleSheetLine) + "\r\n";
}

// The normaliser's rss, channel and item elements hold their children one a line. Parsing drops the line
// breaks directly inside them, which spares a text node for each (most of a big feed's text nodes); the sheet
// never reads those texts. Every other element keeps its white space, and so does everything inside it:
// an element starts from its parent's choice, so the names drop white space only on the path from the root.
bool HoldsEntryLines(std::u16string_view name) { return name == u"rss" || name == u"channel" || name == u"item"; }

bool IsElementNamed(const xml::TXpNode& node, std::u16string_view name) {
  return node.NodeType() == xml::ELEMENT_NODE && node.NodeName() == name;
}

}  // namespace

std::string ArticleFileText(const xml::TXpElement& rss) {
  std::string text = ArticleHeader();
  AppendFormattedMarkup(rss, text);
  return text;
}

ArticleFileFrame ArticleFrame(const xml::TXpElement& rss) {
  // A copy of the document without its items, with a mark where they go: an instruction, which formatted
  // output writes with no line break of its own, so that the text around it is what the whole file has.
  static constexpr std::u16string_view kItemsMark = u"wendrel-items";
  xml::TXpDocument& document = *rss.GetOwnerDocument();
  const xml::Ref<xml::TXpNode> frame = rss.CloneNode(false);
  bool marked = false;
  for (const auto& child : rss.ChildNodes()) {
    // The items are those of the first channel, as ArticleItems reads them.
    if (marked || !IsElementNamed(*child, u"channel")) {
      frame->AppendChild(child->CloneNode(true));
      continue;
    }
    const xml::Ref<xml::TXpNode> channel = child->CloneNode(false);
    for (const auto& entry : child->ChildNodes())
      if (!IsElementNamed(*entry, u"item")) channel->AppendChild(entry->CloneNode(true));
    channel->AppendChild(document.CreateProcessingInstruction(std::u16string(kItemsMark), u""));
    frame->AppendChild(channel);
    marked = true;
  }
  if (!marked) throw std::invalid_argument("An article document without a channel has no frame");
  std::string text = ArticleFileText(static_cast<const xml::TXpElement&>(*frame));
  const std::string mark = "<?" + xml::XpToUtf8(kItemsMark) + " ?>";
  const std::size_t at = text.rfind(mark);
  ArticleFileFrame result;
  result.after = text.substr(at + mark.size());
  text.resize(at);
  result.before = std::move(text);
  return result;
}

void AppendArticleItemText(const xml::TXpElement& item, std::string& bytes) {
  bytes += "\r\n";
  AppendFormattedMarkup(item, bytes);
}

bool LoadNormalisedFeed(xml::TXpObjModel& feed, std::string_view normalisedText) {
  feed.SetLoadExternalEntities(false);
  feed.NormalizeData = true;
  feed.TrackAttributes = true;
  feed.OnPreserveSpace = [](xml::TXpParser&, const std::u16string& name, bool& preserve) {
    preserve = preserve || !HoldsEntryLines(name);
  };
  bool loaded = feed.LoadMemory(normalisedText.data(), normalisedText.size());
  // xml:space="default" would drop white space below a kept element too, which names cannot tell apart.
  if (loaded && feed.TrackedAttributeNames().contains(u"xml:space")) {
    feed.NormalizeData = false;
    loaded = feed.LoadMemory(normalisedText.data(), normalisedText.size());
  }
  return loaded && feed.GetDocumentElement();
}

xml::TXpElement* ArticleChannel(const xml::TXpDocument& document) {
  xml::TXpElement* rss = document.GetDocumentElement();
  if (!rss) return nullptr;
  for (const auto& child : rss->ChildNodes())
    if (IsElementNamed(*child, u"channel")) return static_cast<xml::TXpElement*>(child.get());
  return nullptr;
}

std::string ArticleChannelTitle(std::string_view articleDocument) {
  xml::TXpObjModel model;
  model.SetLoadExternalEntities(false);
  if (!model.LoadMemory(articleDocument.data(), articleDocument.size())) return {};
  xml::TXpElement* channel = ArticleChannel(model.Document());
  xml::TXpElement* title = channel ? channel->FindElement(u"title") : nullptr;
  return title ? WithoutUnpairedDirectionControls(TrimDoubleSpace(NodeText(*title))) : std::string();
}

std::vector<xml::TXpElement*> ArticleItems(const xml::TXpDocument& document) {
  std::vector<xml::TXpElement*> items;
  xml::TXpElement* channel = ArticleChannel(document);
  if (!channel) return items;
  for (const auto& child : channel->ChildNodes())
    if (IsElementNamed(*child, u"item")) items.push_back(static_cast<xml::TXpElement*>(child.get()));
  return items;
}

void AppendTickerArticles(const xml::TXpDocument& document, std::vector<TickerArticle>& items,
                          const std::optional<TickerSettings>& only) {
  const std::vector<xml::TXpElement*> elements = ArticleItems(document);
  if (!only && items.empty()) items.reserve(elements.size());
  for (xml::TXpElement* element : elements) {
    if (only && items.size() >= MaxTickerArticles(*only)) return;
    TickerArticle item;
    item.title = ChildText(*element, kItemTitle);
    item.ageText = ChildText(*element, kItemAge);
    if (only && !IsNewTickerArticle(item, *only)) continue;
    item.description = ChildText(*element, kItemDescription);
    item.link = ChildText(*element, kItemLink);
    items.push_back(std::move(item));
  }
}

}  // namespace wendrel::app
