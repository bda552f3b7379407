#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "xml/node.h"

namespace wendrel::xml {

// Calls visit(node, level) for every descendant of root in document order, root excluded (its children
// are at level 1), without recursion so that a deep tree cannot exhaust the stack. visit answers false to
// end the walk early.
template <class Visit>
void WalkDescendantLevels(const TXpNode& root, Visit&& visit) {
  std::vector<std::pair<const TXpNode*, int32_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [parent, next] = stack.back();
    TXpNode* child = parent->ChildNodes().Item(next++);
    if (!child) {
      stack.pop_back();
      continue;
    }
    if (!visit(*child, stack.size())) return;
    if (child->HasChildNodes()) stack.emplace_back(child, 0);
  }
}

// Calls visit(node) for every descendant of root in document order, as WalkDescendantLevels does.
template <class Visit>
void WalkDescendants(const TXpNode& root, Visit&& visit) {
  WalkDescendantLevels(root, [&visit](TXpNode& node, std::size_t) { return visit(node); });
}

// True when root has descendants more than depth levels below it; found without recursion.
inline bool NestsDeeperThan(const TXpNode& root, std::size_t depth) {
  bool deeper = false;
  WalkDescendantLevels(root, [&](TXpNode&, std::size_t level) {
    deeper = level > depth;
    return !deeper;
  });
  return deeper;
}

}  // namespace wendrel::xml
