#pragma once

#include <cstdint>

#include "xml/node_refs_detail.h"
#include "xml/ref.h"

namespace wendrel::xml {

class TXpNode;
class TXpNamedNodeMap;

// An ordered list of nodes holding one reference on each. A list owned by a node is that node's child
// list: a node taken out of it loses its parent link. A list answered by a query has no owner; freeing it
// releases its nodes, which stay alive while the tree holds them.
class TXpNodeList {
 public:
  TXpNodeList();
  explicit TXpNodeList(TXpNode* owner);
  ~TXpNodeList();
  TXpNodeList(const TXpNodeList&) = delete;
  TXpNodeList& operator=(const TXpNodeList&) = delete;

  void Add(TXpNode* node);
  // Makes room for count nodes in all, so that adding up to that many allocates at most once.
  void Reserve(int32_t count) { nodes_.reserve(static_cast<uint32_t>(count)); }
  void Insert(int32_t index, TXpNode* node);
  void Delete(int32_t index);
  void Replace(int32_t index, TXpNode* node);
  void Clear();
  int32_t IndexOf(const TXpNode* node) const;
  TXpNode* Item(int32_t index) const;
  int32_t GetLength() const { return static_cast<int32_t>(nodes_.size()); }
  TXpNode* GetLastItem() const;
  void CopyList(const TXpNodeList* other);
  void AddNamedNodeMap(const TXpNamedNodeMap* map);

  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }

 private:
  void Left(TXpNode* node) const;
  void ReleaseAll();

  detail::NodeRefs nodes_;
  TXpNode* owner_ = nullptr;
};

}  // namespace wendrel::xml
