#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/node_list.h"
#include "xml/sort_comparators_detail.h"

namespace wendrel::xml {

class TXpNode;

// One sort key: an expression evaluated on every node and the comparator for its values.
struct TXpSortKeyDefinition {
  bool Ascending = true;
  TXpComparator* Comparator = nullptr;  // borrowed from the registry; found by data type and language
  std::uint8_t DataType = kSortDataText;
  std::u16string Lang;
  std::u16string Select = u".";
  // The element Select is written in, whose namespaces its prefixes take; none: names match as written.
  const TXpNode* NamespaceScope = nullptr;
  bool UpperFirst = false;

  // The registered comparator for the data type and language, else the one for the data type and
  // "default".
  TXpComparator* FindComparator() const;
};

// The sort keys in key order.
class TXpSortKeyDefinitions {
 public:
  TXpSortKeyDefinition& Add(TXpSortKeyDefinition definition = {});
  const TXpSortKeyDefinition& GetItem(std::size_t index) const { return definitions_[index]; }
  std::size_t GetCount() const { return definitions_.size(); }

 private:
  std::vector<TXpSortKeyDefinition> definitions_;
};

class TXpNodeSorter {
 public:
  virtual ~TXpNodeSorter() = default;

  // A new list with the nodes in sorted order: by the first key, nodes that tie by the second, and so
  // on; nodes that tie under every key keep their order. Each key's expression is evaluated with the node
  // as context node and its place in `nodes` as the context position. nullptr or no nodes give an empty
  // list.
  virtual std::unique_ptr<TXpNodeList> Sort(const TXpNodeList* nodes, const TXpSortKeyDefinitions& definitions);
};

}  // namespace wendrel::xml
