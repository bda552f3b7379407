#include "app/store/article_sanitiser.h"

#include <string>
#include <vector>

#include "app/feed/html_sanitiser.h"
#include "app/feed/text_direction.h"
#include "app/feed/web_address.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

// The node's text replaced by what sanitise makes of it, when that differs; the node stays in its place.
template <typename Sanitise>
void SanitiseText(xml::TXpNode& node, Sanitise sanitise) {
  const std::string text = NodeText(node);
  const std::string sanitised = sanitise(text);
  if (sanitised == text) return;
  node.ClearChildNodes();
  node.AppendChild(node.GetOwnerDocument()->CreateTextNode(xml::XpFromUtf8(sanitised)));
}

// A stored address that names a scheme browsers would run or open locally ("javascript:", "file:");
// relative addresses of older files and the "#" of an item without a link stay.
bool IsForeignScheme(const std::string& address) { return HasUrlScheme(address) && !IsWebAddress(address); }

void SanitiseAddress(xml::TXpNode* node) {
  if (node)
    SanitiseText(*node, [](const std::string& address) { return IsForeignScheme(address) ? std::string() : address; });
}

xml::TXpElement* ChildElement(const xml::TXpNode& parent, std::u16string_view name) {
  for (const auto& child : parent.ChildNodes())
    if (child->NodeType() == xml::ELEMENT_NODE && child->NodeName() == name)
      return static_cast<xml::TXpElement*>(child.get());
  return nullptr;
}

// An item's title as the page's HTML, and the channel's or image's as text, without the direction controls
// that pair with nothing: none of them may turn around the rest of the title or what is shown after it.
std::string TitleAsHtml(std::string_view title) {
  return WithoutUnpairedDirectionControls(PlainTitle(title), TextForm::Html);
}
std::string TitleAsText(std::string_view title) { return WithoutUnpairedDirectionControls(HtmlText(TitleHtml(title))); }

void SanitiseItem(xml::TXpElement& item) {
  if (xml::TXpNode* title = ContentChild(item, kItemTitle)) SanitiseText(*title, TitleAsHtml);
  xml::TXpNode* link = ContentChild(item, kItemLink);
  SanitiseAddress(link);
  if (xml::TXpNode* description = ContentChild(item, kItemDescription)) {
    std::string base = link ? NodeText(*link) : std::string();
    if (!IsWebAddress(base)) base.clear();
    SanitiseText(*description, [&base](const std::string& html) { return SanitiseHtml(html, base); });
  }
  xml::TXpElement* enclosure = ChildElement(item, u"enclosure");
  if (enclosure && IsForeignScheme(xml::XpToUtf8(enclosure->GetAttribute(u"url")))) item.RemoveChild(enclosure);
}

}  // namespace

void SanitiseArticleDocument(xml::TXpDocument& document) {
  xml::TXpElement* channel = ArticleChannel(document);
  if (!channel) return;
  // The channel's and image's titles are shown as text (the page's header, the name subscribing offers):
  // the text of whatever markup they hold, as item titles have it.
  if (xml::TXpElement* title = ChildElement(*channel, u"title")) SanitiseText(*title, TitleAsText);
  if (xml::TXpElement* image = ChildElement(*channel, u"image")) {
    if (xml::TXpElement* title = ChildElement(*image, u"title")) SanitiseText(*title, TitleAsText);
    SanitiseAddress(ChildElement(*image, u"url"));
    SanitiseAddress(ChildElement(*image, u"link"));
  }
  for (xml::TXpElement* item : ArticleItems(document)) SanitiseItem(*item);
}

}  // namespace wendrel::app
