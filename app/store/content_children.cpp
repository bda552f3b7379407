#include "app/store/content_children.h"

#include "xml/node.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

bool IsLayoutWhitespace(const std::u16string& text) {
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

bool CarriesContent(const xml::TXpNode& node) {
  switch (node.NodeType()) {
    case xml::TEXT_NODE: return !IsLayoutWhitespace(node.NodeValue());
    case xml::COMMENT_NODE:
    case xml::PROCESSING_INSTRUCTION_NODE: return false;
    default: return true;
  }
}

}  // namespace

xml::TXpNode* ContentChild(const xml::TXpNode& node, int n) {
  for (const auto& child : node.ChildNodes())
    if (CarriesContent(*child) && --n == 0) return child.get();
  return nullptr;
}

std::string NodeText(const xml::TXpNode& node) { return xml::XpToUtf8(node.GetText()); }

std::string ChildText(const xml::TXpNode& node, int n) {
  xml::TXpNode* child = ContentChild(node, n);
  return child ? NodeText(*child) : std::string();
}

}  // namespace wendrel::app
