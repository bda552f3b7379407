#include "xml/xpath_document_order.h"

#include <algorithm>
#include <numeric>

#include "xml/element.h"
#include "xml/node.h"

namespace wendrel::xml::detail {

namespace {

// A namespace node's place among its element's namespace nodes (a short list, searched directly).
std::int32_t NamespaceIndex(const TXpNode* node, const TXpNode* parent) {
  return static_cast<const TXpElement*>(parent)->GetNamespaceNodes().IndexOf(node);
}

}  // namespace

std::uint32_t XpDocumentOrder::IndexInParent(TXpNode* node, TXpNode* parent, bool attribute) {
  if (!indexedParents_.contains(parent)) {
    indexedParents_.emplace(parent, true);
    std::uint32_t i = 0;
    for (const auto& child : parent->ChildNodes()) index_[child.get()] = i++;
    if (TXpNamedNodeMap* attributes = parent->Attributes()) {
      i = 0;
      for (const auto& item : *attributes) index_[item.get()] = i++;
    }
  }
  auto found = index_.find(node);
  if (found != index_.end()) return found->second;
  // A node whose parent link outlived its place in the list: order it after its siblings.
  return attribute ? parent->Attributes() ? parent->Attributes()->GetLength() : 0 : parent->ChildNodes().GetLength();
}

void XpDocumentOrder::AppendKey(TXpNode* node, std::vector<std::uint32_t>& key) {
  key.clear();
  TXpNode* current = node;
  while (TXpNode* parent = current->ParentNode()) {
    const bool attribute = current->NodeType() == ATTRIBUTE_NODE;
    if (current->NodeType() == NAMESPACE_NODE) {
      key.push_back(static_cast<std::uint32_t>(NamespaceIndex(current, parent)));
      key.push_back(0);
    } else if (const std::uint32_t index = IndexInParent(current, parent, attribute); attribute) {
      key.push_back(index);
      key.push_back(1);
    } else {
      key.push_back(index + 2);
    }
    current = parent;
  }
  auto [root, inserted] = rootOrdinal_.try_emplace(current, static_cast<std::uint32_t>(rootOrdinal_.size()));
  key.push_back(root->second);
  std::reverse(key.begin(), key.end());
}

bool XpDocumentOrder::SortSiblings(std::vector<TXpNode*>& nodes) {
  // Namespace nodes, attributes and children of one parent (as "namespace::*|@*|node()" selects) are ordered
  // by their place in the parent alone, without learning the path from the root: a wide ancestor would make
  // that cost its whole width.
  TXpNode* parent = nodes[0]->ParentNode();
  if (!parent) return false;
  std::vector<std::pair<std::int64_t, TXpNode*>> keyed;
  keyed.reserve(nodes.size());
  for (TXpNode* node : nodes) {
    if (node->ParentNode() != parent) return false;
    std::int32_t index = -1;
    std::int64_t group = 0;  // namespace nodes, then attributes, then children
    if (node->NodeType() == NAMESPACE_NODE) {
      index = NamespaceIndex(node, parent);
    } else if (node->NodeType() == ATTRIBUTE_NODE) {
      const TXpNamedNodeMap* attributes = parent->Attributes();
      index = attributes ? attributes->IndexOf(node) : -1;
      group = 1;
    } else {
      index = node->IndexInParent();
      group = 2;
    }
    if (index < 0) return false;
    keyed.emplace_back(group << 32 | static_cast<std::uint32_t>(index), node);
  }
  const auto byPlace = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(keyed.begin(), keyed.end(), byPlace)) std::stable_sort(keyed.begin(), keyed.end(), byPlace);
  nodes.clear();
  for (const auto& [key, node] : keyed)
    if (nodes.empty() || nodes.back() != node) nodes.push_back(node);
  return true;
}

void XpDocumentOrder::SortUnique(std::vector<TXpNode*>& nodes) {
  if (nodes.size() < 2) return;
  if (SortSiblings(nodes)) return;
  std::vector<std::vector<std::uint32_t>> keys(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) AppendKey(nodes[i], keys[i]);
  std::vector<std::size_t> order(nodes.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<TXpNode*> sorted;
  sorted.reserve(nodes.size());
  for (std::size_t i : order) {
    if (sorted.empty() || sorted.back() != nodes[i]) sorted.push_back(nodes[i]);
  }
  nodes = std::move(sorted);
}

}  // namespace wendrel::xml::detail
