#pragma once

#include <string>
#include <vector>

namespace wendrel::xml {

class TXpNode;

// One node being sorted and its key values in key order. The node is borrowed from the list being
// sorted, which holds it for the length of the sort.
struct TXpSortKey {
  TXpNode* Node = nullptr;
  std::vector<std::u16string> Values;

  void AddValue(std::u16string text) { Values.push_back(std::move(text)); }
  // "" for an index that has no value.
  const std::u16string& GetValue(std::size_t index) const;
};

}  // namespace wendrel::xml
