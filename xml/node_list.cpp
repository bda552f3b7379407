#include "xml/node_list.h"

#include <algorithm>
#include <utility>

#include "xml/named_node_map.h"
#include "xml/node.h"

namespace wendrel::xml {

TXpNodeList::TXpNodeList() = default;

TXpNodeList::TXpNodeList(TXpNode* owner) : FOwner(owner) {}

TXpNodeList::~TXpNodeList() { Clear(); }

void TXpNodeList::Left(TXpNode* node) const {
  if (FOwner && node && node->FParentNode == FOwner) node->FParentNode = nullptr;
}

void TXpNodeList::Add(TXpNode* node) {
  if (FOwner && node) {
    node->FParentNode = FOwner;
    node->FIndexHint = GetLength();
  }
  FNodes.emplace_back(node);
}

void TXpNodeList::Insert(int32_t index, TXpNode* node) {
  index = std::clamp(index, 0, GetLength());
  if (FOwner && node) node->FParentNode = FOwner;
  FNodes.emplace(FNodes.begin() + index, node);
}

void TXpNodeList::Delete(int32_t index) {
  if (index < 0 || index >= GetLength()) return;
  Ref<TXpNode> removed = std::move(FNodes[index]);
  FNodes.erase(FNodes.begin() + index);
  Left(removed.get());
}

void TXpNodeList::Replace(int32_t index, TXpNode* node) {
  if (index < 0 || index >= GetLength()) return;
  // The new node is held before the old one is let go, so replacing a node by itself is harmless.
  Ref<TXpNode> old = std::exchange(FNodes[index], Ref<TXpNode>(node));
  if (old.get() == node) return;
  Left(old.get());
  if (FOwner && node) node->FParentNode = FOwner;
}

void TXpNodeList::Clear() {
  // Emptied before any release so that a node dying meanwhile never sees a half-cleared list.
  std::vector<Ref<TXpNode>> nodes = std::move(FNodes);
  FNodes.clear();
  for (auto& node : nodes) Left(node.get());
}

int32_t TXpNodeList::IndexOf(const TXpNode* node) const {
  auto found = std::find_if(FNodes.begin(), FNodes.end(), [node](const Ref<TXpNode>& n) { return n.get() == node; });
  return found == FNodes.end() ? -1 : static_cast<int32_t>(found - FNodes.begin());
}

TXpNode* TXpNodeList::Item(int32_t index) const {
  return index >= 0 && index < GetLength() ? FNodes[index].get() : nullptr;
}

TXpNode* TXpNodeList::GetLastItem() const { return FNodes.empty() ? nullptr : FNodes.back().get(); }

void TXpNodeList::CopyList(const TXpNodeList* other) {
  if (!other || other == this) return;
  FNodes.reserve(FNodes.size() + other->FNodes.size());
  for (const auto& node : other->FNodes) Add(node.get());
}

void TXpNodeList::AddNamedNodeMap(const TXpNamedNodeMap* map) {
  if (!map) return;
  for (const auto& node : *map) Add(node.get());
}

}  // namespace wendrel::xml
