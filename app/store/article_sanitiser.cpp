#include "app/store/article_sanitiser.h"

#include <string>
#include <vector>

#include "app/feed/html_sanitiser.h"
#include "app/feed/web_address.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

// The node's text replaced when it differs, the node kept in its place.
void SetText(xml::TXpNode& node, const std::string& text) {
  if (NodeText(node) == text) return;
  node.ClearChildNodes();
  node.AppendChild(node.GetOwnerDocument()->CreateTextNode(xml::XpFromUtf8(text)));
}

// A stored address that names a scheme browsers would run or open locally ("javascript:", "file:");
// relative addresses of older files and the "#" of an item without a link stay.
bool IsForeignScheme(const std::string& address) { return HasUrlScheme(address) && !IsWebAddress(address); }

void SanitiseAddress(xml::TXpNode* node) {
  if (node && IsForeignScheme(NodeText(*node))) SetText(*node, "");
}

xml::TXpElement* ChildElement(const xml::TXpNode& parent, std::u16string_view name) {
  for (const auto& child : parent.ChildNodes())
    if (child->NodeType() == xml::ELEMENT_NODE && child->NodeName() == name) return static_cast<xml::TXpElement*>(child.get());
  return nullptr;
}

void SanitiseItem(xml::TXpElement& item) {
  if (xml::TXpNode* title = ContentChild(item, kItemTitle)) SetText(*title, PlainTitle(NodeText(*title)));
  xml::TXpNode* link = ContentChild(item, kItemLink);
  SanitiseAddress(link);
  if (xml::TXpNode* description = ContentChild(item, kItemDescription)) {
    const std::string base = link ? NodeText(*link) : std::string();
    SetText(*description, SanitiseHtml(NodeText(*description), IsWebAddress(base) ? base : std::string()));
  }
  xml::TXpElement* enclosure = ChildElement(item, u"enclosure");
  if (enclosure && IsForeignScheme(xml::XpToUtf8(enclosure->GetAttribute(u"url")))) item.RemoveChild(enclosure);
}

}  // namespace

void SanitiseArticleDocument(xml::TXpDocument& document) {
  xml::TXpElement* channel = ArticleChannel(document);
  if (!channel) return;
  if (xml::TXpElement* image = ChildElement(*channel, u"image")) {
    SanitiseAddress(ChildElement(*image, u"url"));
    SanitiseAddress(ChildElement(*image, u"link"));
  }
  for (xml::TXpElement* item : ArticleItems(document)) SanitiseItem(*item);
}

}  // namespace wendrel::app
