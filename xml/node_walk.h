#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "xml/node.h"

namespace wendrel::xml {

// Calls visit(node) for every descendant of root in document order, root excluded, without recursion so
// that a deep tree cannot exhaust the stack. visit answers false to end the walk early.
template <class Visit>
void WalkDescendants(const TXpNode& root, Visit&& visit) {
  std::vector<std::pair<const TXpNode*, int32_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [parent, next] = stack.back();
    TXpNode* child = parent->ChildNodes().Item(next++);
    if (!child) {
      stack.pop_back();
      continue;
    }
    if (!visit(*child)) return;
    if (child->HasChildNodes()) stack.emplace_back(child, 0);
  }
}

// True when root has descendants more than depth levels below it (its children are one level below);
// found without recursion.
inline bool NestsDeeperThan(const TXpNode& root, std::size_t depth) {
  std::vector<std::pair<const TXpNode*, int32_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [parent, next] = stack.back();
    TXpNode* child = parent->ChildNodes().Item(next++);
    if (!child) {
      stack.pop_back();
      continue;
    }
    if (stack.size() > depth) return true;
    if (child->HasChildNodes()) stack.emplace_back(child, 0);
  }
  return false;
}

}  // namespace wendrel::xml
