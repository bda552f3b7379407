/*
 * The preceding and following axes step through document order one node per call, each Next taking
 * the node answered last. CollectAxisNodes drives an axis from its start node, gathering what its
 * test accepts.
 */
#include "xml/node_axes_detail.h"

namespace wendrel::xml {

TXpPrecedingAxis::TXpPrecedingAxis(TXpNode* startNode)
    : TXpBaseAxis(startNode), ancestor_(startNode ? startNode->ParentNode() : nullptr) {}

TXpNode* TXpPrecedingAxis::Next(TXpNode* node) {
  TXpNode* previous = node ? node->GetPreviousInDocument() : nullptr;
  // Walking backwards meets each ancestor in turn; each is skipped, and the one above becomes the
  // next to skip.
  while (previous && previous == ancestor_) {
    ancestor_ = ancestor_->ParentNode();
    previous = previous->GetPreviousInDocument();
  }
  return previous;
}

TXpNode* TXpFollowingAxis::Next(TXpNode* node) {
  if (!node) return nullptr;
  // Only the first step must jump the start node's descendants; after it, plain document order
  // holds.
  if (node != StartNode()) return node->GetNextInDocument();
  // An attribute comes before its element's children, which therefore follow it.
  if (node->NodeType() == ATTRIBUTE_NODE && node->ParentNode()) {
    if (TXpNode* first = node->ParentNode()->GetFirstChild()) return first;
    node = node->ParentNode();
  }
  for (; node; node = node->ParentNode())
    if (TXpNode* sibling = node->GetNextSibling()) return sibling;
  return nullptr;
}

void CollectAxisNodes(TXpBaseAxis& axis, TXpNodeList& list, const std::function<bool(const TXpNode&)>& test) {
  for (TXpNode* node = axis.Next(axis.StartNode()); node; node = axis.Next(node))
    if (!test || test(*node)) list.Add(node);
}

}  // namespace wendrel::xml
