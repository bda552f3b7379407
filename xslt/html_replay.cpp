/*
 * Two helpers work on a finished result tree. XpIsHtmlResult checks whether the html output method
 * applies by looking at the tree's first element. XpReplayResult walks the tree recursively and
 * sends it to a filter as event calls, so a tree built under one filter can be written through
 * another. Both treat unwrap as transparent and visit its children in its place, but only where it
 * appears among the top-level nodes.
 */
#include "xslt/html_replay_detail.h"

#include <algorithm>

#include "xml/named_node_map.h"
#include "xml/string_utils.h"

namespace wendrel::xslt {

using xml::TXpNode;

namespace {

bool IsText(const TXpNode& node) {
  return node.NodeType() == xml::TEXT_NODE || node.NodeType() == xml::CDATA_SECTION_NODE;
}

// The four white space characters of XML; an empty string also counts as white space.
bool IsWhitespace(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

// Comments and processing instructions are skipped, and text that is not white space ends the
// search with nullptr. When unwrap is reached, only its children are searched, and nodes after it
// are never examined.
const TXpNode* FirstElementAfterWhitespace(const xml::TXpNodeList& nodes, const TXpNode* unwrap) {
  for (const auto& node : nodes) {
    if (node.get() == unwrap) return FirstElementAfterWhitespace(node->ChildNodes(), nullptr);
    if (node->NodeType() == xml::ELEMENT_NODE) return node.get();
    if (IsText(*node) && !IsWhitespace(node->NodeValue())) return nullptr;
  }
  return nullptr;
}

bool IsPlainHtmlElement(const TXpNode* element) {
  // The length check rejects early; the element must then have no default namespace and no
  // non-empty xmlns attribute. The comparison ignores case, so "Html" passes.
  if (!element || element->NodeName().size() != 4 || !element->DefaultNamespaceURI().empty()) return false;
  if (const xml::TXpNamedNodeMap* attributes = element->Attributes())
    if (const TXpNode* declaration = attributes->GetNamedItem(u"xmlns");
        declaration && !declaration->NodeValue().empty())
      return false;
  return xml::XpUpperCase(element->NodeName()) == u"HTML";
}

}  // namespace

bool XpIsHtmlResult(const TXpNode& result, const TXpNode* unwrap) {
  return IsPlainHtmlElement(FirstElementAfterWhitespace(result.ChildNodes(), unwrap));
}

void XpReplayResult(TXpFilterBase& filter, xml::TXpComponent* sender, const TXpNode& node, const TXpNode* unwrap) {
  switch (node.NodeType()) {
    case xml::DOCUMENT_NODE:
      // unwrap is passed down so it is honoured among the document's children.
      for (const auto& child : node.ChildNodes()) XpReplayResult(filter, sender, *child, unwrap);
      break;
    case xml::ELEMENT_NODE:
      // The unwrapped element sends no start or end events, and its attributes are dropped.
      if (&node == unwrap) {
        for (const auto& child : node.ChildNodes()) XpReplayResult(filter, sender, *child, nullptr);
        break;
      }
      filter.ElementStart(sender, node.NodeName());
      if (const xml::TXpNamedNodeMap* attributes = node.Attributes())
        for (const auto& attribute : *attributes)
          filter.Attribute(sender, attribute->NodeName(), attribute->NodeValue());
      // Children get nullptr, so unwrap is only recognised at the top of the tree.
      for (const auto& child : node.ChildNodes()) XpReplayResult(filter, sender, *child, nullptr);
      filter.ElementEnd(sender, node.NodeName());
      break;
    case xml::TEXT_NODE:
      // Text written with escaping disabled keeps its node, which carries that.
      if (node.Escape())
        filter.Text(sender, node.NodeValue());
      else
        filter.TextNode(sender, const_cast<TXpNode*>(&node));
      break;
    // CDATA sections are sent with false for the escaping argument.
    case xml::CDATA_SECTION_NODE: filter.CDATASection(sender, node.NodeValue(), false); break;
    case xml::COMMENT_NODE: filter.Comment(sender, node.NodeValue()); break;
    case xml::PROCESSING_INSTRUCTION_NODE:
      filter.ProcessingInstruction(sender, node.NodeName(), node.NodeValue());
      break;
    // Other node types, such as a document type, produce no events.
    default: break;
  }
}

}  // namespace wendrel::xslt
