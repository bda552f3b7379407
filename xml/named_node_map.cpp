#include "xml/named_node_map.h"

#include <algorithm>

#include "xml/node.h"

namespace wendrel::xml {

TXpNamedNodeMap::TXpNamedNodeMap(TXpNode* owner) : FOwner(owner) {}

TXpNamedNodeMap::~TXpNamedNodeMap() { Clear(); }

void TXpNamedNodeMap::Left(TXpNode* node) const {
  if (FOwner && node && node->FParentNode == FOwner) node->FParentNode = nullptr;
}

void TXpNamedNodeMap::Add(TXpNode* node) {
  if (FOwner && node) node->FParentNode = FOwner;
  FNodes.emplace_back(node);
}

void TXpNamedNodeMap::Delete(int32_t index) {
  if (index < 0 || index >= GetLength()) return;
  Ref<TXpNode> removed = std::move(FNodes[index]);
  FNodes.erase(FNodes.begin() + index);
  Left(removed.get());
}

void TXpNamedNodeMap::Clear() {
  std::vector<Ref<TXpNode>> nodes = std::move(FNodes);
  FNodes.clear();
  for (auto& node : nodes) Left(node.get());
}

TXpNode* TXpNamedNodeMap::Item(int32_t index) const {
  return index >= 0 && index < GetLength() ? FNodes[index].get() : nullptr;
}

int32_t TXpNamedNodeMap::IndexOf(const TXpNode* node) const {
  auto found = std::find_if(FNodes.begin(), FNodes.end(), [node](const Ref<TXpNode>& n) { return n.get() == node; });
  return found == FNodes.end() ? -1 : static_cast<int32_t>(found - FNodes.begin());
}

TXpNode* TXpNamedNodeMap::GetNamedItem(const std::u16string& name) const {
  if (name == u"*") return Item(0);
  for (const auto& node : FNodes)
    if (node && node->NodeNameMatches(name)) return node.get();
  return nullptr;
}

Ref<TXpNode> TXpNamedNodeMap::RemoveNamedItem(const std::u16string& name) {
  Ref<TXpNode> item(GetNamedItem(name));
  if (item) Delete(IndexOf(item.get()));
  return item;
}

std::unique_ptr<TXpNamedNodeMap> TXpNamedNodeMap::CloneMap(TXpNode* newOwner) const {
  auto copy = std::make_unique<TXpNamedNodeMap>(newOwner);
  for (const auto& node : FNodes) {
    // The map's reference is the copy's only one: the creation reference is let go with `clone`.
    if (Ref<TXpNode> clone = node ? node->CloneNode(true) : nullptr) copy->Add(clone.get());
  }
  return copy;
}

}  // namespace wendrel::xml
