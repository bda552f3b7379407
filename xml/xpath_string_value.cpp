#include "xml/xpath_string_value_detail.h"

#include "xml/node.h"
#include "xml/node_walk.h"

namespace wendrel::xml {

std::u16string XpStringValue(const TXpNode& node) {
  switch (node.NodeType()) {
    case ATTRIBUTE_NODE:
      // An attribute keeps its value in NodeValue; one built from entity references may hold it in
      // children instead.
      return node.NodeValue().empty() && node.HasChildNodes() ? node.GetText() : node.NodeValue();
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case COMMENT_NODE:
    case PROCESSING_INSTRUCTION_NODE:
    case NAMESPACE_NODE: return node.NodeValue();
    default: break;
  }
  // The common case of an element holding one piece of text needs no walk.
  if (node.ChildNodes().GetLength() == 1) {
    const TXpNode& only = *node.GetFirstChild();
    if (only.NodeType() == TEXT_NODE || only.NodeType() == CDATA_SECTION_NODE) return only.NodeValue();
    if (!only.HasChildNodes()) return {};
  }
  std::u16string text;
  WalkDescendants(node, [&](const TXpNode& descendant) {
    const int type = descendant.NodeType();
    if (type == TEXT_NODE || type == CDATA_SECTION_NODE) text += descendant.NodeValue();
    return true;
  });
  return text;
}

}  // namespace wendrel::xml
