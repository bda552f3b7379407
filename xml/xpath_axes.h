#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "xml/node.h"
#include "xml/xpath_expression.h"

namespace wendrel::xml {

// True for the nodes that expressions see in the tree: elements, text, CDATA sections, entity
// references, processing instructions and comments (not the XML declaration, the document type and its
// declarations).
bool IsPathNode(const TXpNode& node);

}  // namespace wendrel::xml

namespace wendrel::xml::detail {

// Calls visit on every descendant of root that expressions see, in document order and without recursion,
// until visit answers True; answers whether it did.
template <class Visit>
bool VisitPathDescendants(const TXpNode& root, Visit&& visit) {
  using Position = decltype(root.ChildNodes().begin());
  std::vector<std::pair<Position, Position>> stack;
  // The walk waits on memory at nearly every node; asking for the next few siblings early overlaps the
  // waits.
  constexpr std::ptrdiff_t kAhead = 8;
  auto push = [&stack](const TXpNodeList& children) {
    const auto first = children.begin();
    for (auto at = first; at != children.end() && at - first < kAhead; ++at) __builtin_prefetch(at->get());
    stack.emplace_back(first, children.end());
  };
  push(root.ChildNodes());
  while (!stack.empty()) {
    auto& [next, end] = stack.back();
    if (next == end) {
      stack.pop_back();
      continue;
    }
    if (end - next > kAhead) __builtin_prefetch(next[kAhead].get());
    if (end - next > 2 && next[2]->HasChildNodes()) __builtin_prefetch(&*next[2]->ChildNodes().begin());
    TXpNode* child = (next++)->get();
    if (!IsPathNode(*child)) continue;
    if (visit(child)) return true;
    if (child->HasChildNodes()) push(child->ChildNodes());
  }
  return false;
}

// True when the node passes the step's node test on the step's axis (the principal node type of the
// attribute axis is the attribute, of the namespace axis the namespace node, of every other axis the
// element). Names compare exactly,
// or also upper-cased when the document ignores case.
bool PassesNodeTest(const TXpNode& node, const TXpStep& step, bool ignoreCase);

// Appends the nodes of the step's axis from node that pass its node test, in axis order: reverse axes
// (ancestor, ancestor-or-self, preceding, preceding-sibling) nearest first, the others in document order.
void CollectAxis(TXpNode& node, const TXpStep& step, std::vector<TXpNode*>& out);

bool IsReverseAxis(int axis);

// Namespace declarations (the "xmlns" and "xmlns:prefix" attributes) are namespace nodes, not attributes.
bool IsNamespaceDeclaration(const TXpNode& attribute);

}  // namespace wendrel::xml::detail
