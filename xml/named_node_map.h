#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xml/node_refs_detail.h"
#include "xml/ref.h"

namespace wendrel::xml {

class TXpNode;

// An element's attributes (or its namespace declarations), in the order they were added, each held by one
// reference. An attribute taken out of its element's map loses its parent link.
class TXpNamedNodeMap {
 public:
  explicit TXpNamedNodeMap(TXpNode* owner = nullptr);
  ~TXpNamedNodeMap();
  TXpNamedNodeMap(const TXpNamedNodeMap&) = delete;
  TXpNamedNodeMap& operator=(const TXpNamedNodeMap&) = delete;

  void Add(TXpNode* node);
  void Delete(int32_t index);
  void Clear();
  TXpNode* Item(int32_t index) const;
  int32_t GetLength() const { return static_cast<int32_t>(nodes_.size()); }
  int32_t IndexOf(const TXpNode* node) const;
  // "*" answers the first item; any other name the first item whose name matches it.
  TXpNode* GetNamedItem(const std::u16string& name) const;
  // Takes the first item of that name out of the map; the caller owns the answered reference.
  Ref<TXpNode> RemoveNamedItem(const std::u16string& name);
  // A new map of deep copies of every item, each copy with newOwner as its parent.
  std::unique_ptr<TXpNamedNodeMap> CloneMap(TXpNode* newOwner) const;

  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }

 private:
  void Left(TXpNode* node) const;
  void ReleaseAll();

  detail::NodeRefs nodes_;
  TXpNode* owner_;
};

}  // namespace wendrel::xml
