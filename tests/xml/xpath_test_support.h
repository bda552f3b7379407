/*
 * Provides helpers shared by the XPath tests. TreeBuilder builds a DOM through the document's
 * factory methods, keeping a stack of open parents so that chained calls nest nodes in document
 * order. DescribeNode and DescribeNodes turn a selection into a space-separated string that test
 * tables compare with expected text.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/node_list.h"
#include "xml/utf8_text.h"

namespace wendrel::xml::testing {

using Attributes = std::initializer_list<std::pair<std::u16string, std::u16string>>;

// Builds a test document through the DOM, one node per call, in document order.
class TreeBuilder {
 public:
  // The stack starts with the document itself, so nodes added before the first Open, such as a PI,
  // and the first element become children of the document.
  explicit TreeBuilder(TXpDocument& document) : document_(document), open_{&document} {}

  // Attributes are set in the order given, xmlns declarations included, and the element becomes
  // the parent of every later node until Close.
  TreeBuilder& Open(const std::u16string& name, Attributes attributes = {}) {
    Ref<TXpElement> element = document_.CreateElement(name);
    for (const auto& [attribute, value] : attributes) element->SetAttribute(attribute, value);
    // The element is appended to the innermost open node before it is pushed, so it never becomes
    // its own parent.
    open_.back()->AppendChild(element);
    open_.push_back(element.get());
    return *this;
  }
  // Ends the innermost element, and later nodes go to its parent.
  TreeBuilder& Close() {
    open_.pop_back();
    return *this;
  }
  // Gives an element with no children, so the next call adds a sibling.
  TreeBuilder& Leaf(const std::u16string& name, Attributes attributes = {}) { return Open(name, attributes).Close(); }
  TreeBuilder& Text(const std::u16string& text) { return Append(document_.CreateTextNode(text)); }
  TreeBuilder& CData(const std::u16string& text) { return Append(document_.CreateCDataSection(text)); }
  TreeBuilder& Comment(const std::u16string& text) { return Append(document_.CreateComment(text)); }
  TreeBuilder& Pi(const std::u16string& target, const std::u16string& data) {
    return Append(document_.CreateProcessingInstruction(target, data));
  }

 private:
  template <class T>
  TreeBuilder& Append(const Ref<T>& node) {
    open_.back()->AppendChild(node);
    return *this;
  }

  // Held by reference, so the builder must not outlive the document.
  TXpDocument& document_;
  std::vector<TXpNode*> open_;
};

// One word per node: an element's name, "@name" for an attribute, "text:value", "cdata:value",
// "comment:value", "pi:target", "ns:prefix" for a namespace node, "/" for a document.
inline std::string DescribeNode(const TXpNode& node) {
  // Any other node type gives "?", so an unexpected kind still shows in a failure message.
  switch (node.NodeType()) {
    case ELEMENT_NODE: return XpToUtf8(node.NodeName());
    case ATTRIBUTE_NODE: return "@" + XpToUtf8(node.NodeName());
    case TEXT_NODE: return "text:" + XpToUtf8(node.NodeValue());
    case CDATA_SECTION_NODE: return "cdata:" + XpToUtf8(node.NodeValue());
    case COMMENT_NODE: return "comment:" + XpToUtf8(node.NodeValue());
    // A processing instruction is named by its target, and its data is left out.
    case PROCESSING_INSTRUCTION_NODE: return "pi:" + XpToUtf8(node.NodeName());
    case NAMESPACE_NODE: return "ns:" + XpToUtf8(node.NodeName());
    case DOCUMENT_NODE: return "/";
    default: return "?";
  }
}

// Nodes are joined by single blanks in list order, and an empty list gives "", which is what table
// rows expecting no nodes compare against.
inline std::string DescribeNodes(const TXpNodeList& nodes) {
  std::string text;
  for (const auto& node : nodes) {
    if (!text.empty()) text += ' ';
    text += DescribeNode(*node);
  }
  return text;
}

}  // namespace wendrel::xml::testing
