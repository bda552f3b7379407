#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace wendrel::xml {
class TXpNode;
}

namespace wendrel::xml::detail {

// Puts node sets into document order. The index of a node among its parent's children (or attributes) is
// learnt once per parent, so sorting many siblings of one wide parent stays fast.
class XpDocumentOrder {
 public:
  // Sorts into document order and removes duplicates. Nodes of different trees keep the order in which
  // their trees were first met.
  void SortUnique(std::vector<TXpNode*>& nodes);

 private:
  // The quick order of nodes that share one parent; False (nodes unchanged) when they do not.
  bool SortSiblings(std::vector<TXpNode*>& nodes);
  // The path of child indexes from the root: 2 + index for a child, 1 and the index for an attribute, 0 and
  // the index for a namespace node, so that an element's namespace nodes come right after it, then its
  // attributes, then its children.
  void AppendKey(TXpNode* node, std::vector<std::uint32_t>& key);
  std::uint32_t IndexInParent(TXpNode* node, TXpNode* parent, bool attribute);

  std::unordered_map<const TXpNode*, std::uint32_t> index_;       // node -> index in its parent
  std::unordered_map<const TXpNode*, bool> indexedParents_;       // parents whose children are learnt
  std::unordered_map<const TXpNode*, std::uint32_t> rootOrdinal_;
};

}  // namespace wendrel::xml::detail
