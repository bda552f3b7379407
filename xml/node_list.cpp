#include "xml/node_list.h"

#include <algorithm>
#include <utility>

#include "xml/named_node_map.h"
#include "xml/node.h"

namespace wendrel::xml {

TXpNodeList::TXpNodeList() = default;

TXpNodeList::TXpNodeList(TXpNode* owner) : owner_(owner) {}

// A dying owner's tree has already changed when it lost its last reference, and its document link may be
// gone: only the nodes are let go.
TXpNodeList::~TXpNodeList() { TXpNode::ReleaseOrphans(nodes_.Take(), owner_); }

void TXpNodeList::Left(TXpNode* node) const {
  if (owner_ && node && node->parentNode_ == owner_) node->parentNode_ = nullptr;
}

void TXpNodeList::Add(TXpNode* node) {
  if (owner_ && node) {
    owner_->TreeChanged();
    node->parentNode_ = owner_;
    node->indexHint_ = GetLength();
  }
  nodes_.push_back(node);
}

void TXpNodeList::Insert(int32_t index, TXpNode* node) {
  index = std::clamp(index, 0, GetLength());
  if (owner_ && node) {
    owner_->TreeChanged();
    node->parentNode_ = owner_;
  }
  nodes_.insert(static_cast<uint32_t>(index), node);
}

void TXpNodeList::Delete(int32_t index) {
  if (index < 0 || index >= GetLength()) return;
  if (owner_) owner_->TreeChanged();
  Ref<TXpNode> removed = nodes_.erase(static_cast<uint32_t>(index));
  Left(removed.get());
}

void TXpNodeList::Replace(int32_t index, TXpNode* node) {
  if (index < 0 || index >= GetLength()) return;
  // The new node is held before the old one is let go, so replacing a node by itself is harmless.
  Ref<TXpNode> old = std::exchange(nodes_[static_cast<uint32_t>(index)], Ref<TXpNode>(node));
  if (old.get() == node) return;
  Left(old.get());
  if (owner_) owner_->TreeChanged();
  if (owner_ && node) node->parentNode_ = owner_;
}

void TXpNodeList::Clear() {
  if (owner_) owner_->TreeChanged();
  ReleaseAll();
}

void TXpNodeList::ReleaseAll() {
  // Emptied before any release so that a node dying meanwhile never sees a half-cleared list.
  detail::NodeRefs::Taken nodes = nodes_.Take();
  for (auto& node : nodes) Left(node.get());
  detail::NodeRefs::Release(std::move(nodes));
}

int32_t TXpNodeList::IndexOf(const TXpNode* node) const {
  auto found = std::find_if(nodes_.begin(), nodes_.end(), [node](const Ref<TXpNode>& n) { return n.get() == node; });
  return found == nodes_.end() ? -1 : static_cast<int32_t>(found - nodes_.begin());
}

TXpNode* TXpNodeList::Item(int32_t index) const {
  return index >= 0 && index < GetLength() ? nodes_[static_cast<uint32_t>(index)].get() : nullptr;
}

TXpNode* TXpNodeList::GetLastItem() const { return nodes_.empty() ? nullptr : nodes_[nodes_.size() - 1].get(); }

void TXpNodeList::CopyList(const TXpNodeList* other) {
  if (!other || other == this) return;
  nodes_.reserve(nodes_.size() + other->nodes_.size());
  for (const auto& node : other->nodes_) Add(node.get());
}

void TXpNodeList::AddNamedNodeMap(const TXpNamedNodeMap* map) {
  if (!map) return;
  for (const auto& node : *map) Add(node.get());
}

}  // namespace wendrel::xml
