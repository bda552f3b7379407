#include "xml/xpath_document_order_detail.h"

#include <algorithm>

#include "xml/element.h"
#include "xml/node.h"

namespace wendrel::xml::detail {

namespace {

// A namespace node's place among its element's namespace nodes (a short list, searched directly).
std::int32_t NamespaceIndex(const TXpNode* node, const TXpNode* parent) {
  return static_cast<const TXpElement*>(parent)->GetNamespaceNodes().IndexOf(node);
}

}  // namespace

DocumentLink& XpDocumentOrder::LinkOf(const TXpNode* node) {
  return node->documentLink_ ? *node->documentLink_ : unowned_;
}

void XpDocumentOrder::SetNumber(const TXpNode* node, DocumentLink& link) {
  const std::uint64_t number = link.nextOrderNumber++;
  node->orderLow_ = static_cast<std::uint32_t>(number);
  node->orderHigh_ = static_cast<std::uint16_t>(number >> 32);
}

std::uint64_t XpDocumentOrder::StoredNumber(const TXpNode* node) {
  return std::uint64_t{node->orderHigh_} << 32 | node->orderLow_;
}

void XpDocumentOrder::NumberTree(const TXpNode* node, DocumentLink& link) {
  const TXpNode* root = node;
  while (const TXpNode* parent = root->ParentNode()) root = parent;
  link.numbered = true;
  std::vector<const TXpNode*> pending{root};
  while (!pending.empty()) {
    const TXpNode* current = pending.back();
    pending.pop_back();
    SetNumber(current, link);
    if (const TXpNamedNodeMap* attributes = current->Attributes()) {
      for (const auto& attribute : *attributes) SetNumber(attribute.get(), link);
    }
    const TXpNodeList& children = current->ChildNodes();
    for (std::int32_t i = children.GetLength(); i-- > 0;) pending.push_back(children.Item(i));
  }
}

std::uint64_t XpDocumentOrder::Number(const TXpNode* node) {
  DocumentLink& link = LinkOf(node);
  if (StoredNumber(node) < link.roundStart) NumberTree(node, link);
  // A node whose parent link outlived its place in the parent's lists is not reached from the root: it
  // goes after everything numbered so far.
  if (StoredNumber(node) < link.roundStart) SetNumber(node, link);
  return StoredNumber(node);
}

XpDocumentOrder::Place XpDocumentOrder::PlaceOf(const TXpNode* node) {
  const TXpNode* parent = node->ParentNode();
  if (node->NodeType() == NAMESPACE_NODE && parent)
    return {Number(parent), static_cast<std::uint32_t>(NamespaceIndex(node, parent) + 1)};
  return {Number(node), 0};
}

bool XpDocumentOrder::SortSiblings(std::vector<TXpNode*>& nodes) {
  // Namespace nodes, attributes and children of one parent (as "namespace::*|@*|node()" selects) are ordered
  // by their place in the parent alone, without learning the path from the root: a wide ancestor would make
  // that cost its whole width.
  TXpNode* parent = nodes[0]->ParentNode();
  if (!parent) return false;
  // The place in the parent: namespace nodes, then attributes, then children; -1 for a node not under it.
  const auto placeInParent = [parent](const TXpNode* node) -> std::int64_t {
    if (node->ParentNode() != parent) return -1;
    std::int32_t index = -1;
    std::int64_t group = 0;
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
    return index < 0 ? -1 : group << 32 | static_cast<std::uint32_t>(index);
  };
  // A union of one axis after an earlier one ("@*|node()") is in order already: nothing to copy.
  std::size_t ordered = 0;
  for (std::int64_t previous = -1; ordered < nodes.size(); ++ordered) {
    const std::int64_t place = placeInParent(nodes[ordered]);
    if (place < 0) return false;
    if (place <= previous) break;
    previous = place;
  }
  if (ordered == nodes.size()) return true;
  std::vector<std::pair<std::int64_t, TXpNode*>> keyed;
  keyed.reserve(nodes.size());
  for (TXpNode* node : nodes) {
    const std::int64_t place = placeInParent(node);
    if (place < 0) return false;
    keyed.emplace_back(place, node);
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
  // Trees without a document are numbered afresh by each sort: nothing tells when they change.
  unowned_.numbered = true;
  unowned_.TreeChanged();
  struct Keyed {
    std::uint32_t document;
    Place place;
    TXpNode* node;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(nodes.size());
  for (TXpNode* node : nodes) {
    const auto [ordinal, inserted] =
        documentOrdinal_.try_emplace(&LinkOf(node), static_cast<std::uint32_t>(documentOrdinal_.size()));
    keyed.push_back({ordinal->second, PlaceOf(node), node});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.document != b.document ? a.document < b.document : a.place < b.place;
  });
  nodes.clear();
  for (const Keyed& k : keyed)
    if (nodes.empty() || nodes.back() != k.node) nodes.push_back(k.node);
}

}  // namespace wendrel::xml::detail
