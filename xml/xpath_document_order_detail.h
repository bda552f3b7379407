#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xml/node.h"

namespace wendrel::xml::detail {

// Puts node sets into document order. Each document numbers its trees in one walk when an ordering first
// needs it and keeps the numbers until the next edit, so ordering a set costs a sort on one number per node
// however deep or wide the tree.
class XpDocumentOrder {
 public:
  // Sorts into document order and removes duplicates. Nodes of different documents keep the order in which
  // their documents were first met.
  void SortUnique(std::vector<TXpNode*>& nodes);
  // A node's place among the nodes of its document: its number, or for a namespace node its element's number
  // and its index after it (the element's attributes and children have greater numbers).
  using Place = std::pair<std::uint64_t, std::uint32_t>;
  Place PlaceOf(const TXpNode* node);

 private:
  // The quick order of nodes that share one parent; False (nodes unchanged) when they do not.
  bool SortSiblings(std::vector<TXpNode*>& nodes);
  DocumentLink& LinkOf(const TXpNode* node);
  std::uint64_t Number(const TXpNode* node);
  static void SetNumber(const TXpNode* node, DocumentLink& link);
  static std::uint64_t StoredNumber(const TXpNode* node);
  // Numbers the whole tree that holds node, in document order.
  void NumberTree(const TXpNode* node, DocumentLink& link);

  std::unordered_map<const DocumentLink*, std::uint32_t> documentOrdinal_;
  // Stands in for the document of nodes that have none; renewed by every sort.
  DocumentLink unowned_{nullptr};
};

}  // namespace wendrel::xml::detail
