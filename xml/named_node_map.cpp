#include "xml/named_node_map.h"

#include <algorithm>

#include "xml/node.h"

namespace wendrel::xml {

TXpNamedNodeMap::TXpNamedNodeMap(TXpNode* owner) : owner_(owner) {}

// A dying owner's tree has already changed when it lost its last reference, and its document link may be
// gone: only the nodes are let go.
TXpNamedNodeMap::~TXpNamedNodeMap() { TXpNode::ReleaseOrphans(nodes_.Take(), owner_); }

void TXpNamedNodeMap::Left(TXpNode* node) const {
  if (owner_ && node && node->parentNode_ == owner_) node->parentNode_ = nullptr;
}

void TXpNamedNodeMap::Add(TXpNode* node) {
  if (owner_ && node) {
    owner_->TreeChanged();
    node->parentNode_ = owner_;
  }
  nodes_.push_back(node);
}

void TXpNamedNodeMap::Delete(int32_t index) {
  if (index < 0 || index >= GetLength()) return;
  if (owner_) owner_->TreeChanged();
  Ref<TXpNode> removed = nodes_.erase(static_cast<uint32_t>(index));
  Left(removed.get());
}

void TXpNamedNodeMap::Clear() {
  if (owner_) owner_->TreeChanged();
  ReleaseAll();
}

void TXpNamedNodeMap::ReleaseAll() {
  // Emptied before any release so that a node dying meanwhile never sees a half-cleared list.
  detail::NodeRefs::Taken nodes = nodes_.Take();
  for (auto& node : nodes) Left(node.get());
  detail::NodeRefs::Release(std::move(nodes));
}

TXpNode* TXpNamedNodeMap::Item(int32_t index) const {
  return index >= 0 && index < GetLength() ? nodes_[static_cast<uint32_t>(index)].get() : nullptr;
}

int32_t TXpNamedNodeMap::IndexOf(const TXpNode* node) const {
  auto found = std::find_if(nodes_.begin(), nodes_.end(), [node](const Ref<TXpNode>& n) { return n.get() == node; });
  return found == nodes_.end() ? -1 : static_cast<int32_t>(found - nodes_.begin());
}

TXpNode* TXpNamedNodeMap::GetNamedItem(const std::u16string& name) const {
  if (name == u"*") return Item(0);
  for (const auto& node : nodes_)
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
  for (const auto& node : nodes_) {
    // The map's reference is the copy's only one: the creation reference is let go with `clone`.
    if (Ref<TXpNode> clone = node ? node->CloneNode(true) : nullptr) copy->Add(clone.get());
  }
  return copy;
}

}  // namespace wendrel::xml
