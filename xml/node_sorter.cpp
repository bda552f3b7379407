#include "xml/node_sorter.h"

#include <algorithm>

#include "xml/node.h"
#include "xml/sort_key.h"
#include "xml/xpath_evaluator.h"
#include "xml/xpath_expression.h"

namespace wendrel::xml {

TXpComparator* TXpSortKeyDefinition::FindComparator() const {
  if (TXpComparator* comparator = TXpComparator::FindComparator(DataType, Lang)) return comparator;
  return TXpComparator::FindComparator(DataType, u"default");
}

TXpSortKeyDefinition& TXpSortKeyDefinitions::Add(TXpSortKeyDefinition definition) {
  definitions_.push_back(std::move(definition));
  return definitions_.back();
}

std::unique_ptr<TXpNodeList> TXpNodeSorter::Sort(const TXpNodeList* nodes, const TXpSortKeyDefinitions& definitions) {
  auto sorted = std::make_unique<TXpNodeList>();
  if (!nodes || nodes->GetLength() == 0) return sorted;

  struct Key {
    TXpExpression expression;
    const TXpSortKeyDefinition* definition;
    TXpComparator* comparator;
  };
  std::vector<Key> keys;
  for (std::size_t i = 0; i < definitions.GetCount(); ++i) {
    const TXpSortKeyDefinition& definition = definitions.GetItem(i);
    TXpComparator* comparator = definition.Comparator ? definition.Comparator : definition.FindComparator();
    keys.push_back(Key{TXpExpression::Compile(definition.Select), &definition, comparator});
    if (definition.NamespaceScope) keys.back().expression.ResolvePrefixes(*definition.NamespaceScope);
  }

  const std::size_t count = static_cast<std::size_t>(nodes->GetLength());
  std::vector<TXpSortKey> items(count);
  for (std::size_t i = 0; i < count; ++i) {
    items[i].Node = nodes->Item(static_cast<int32_t>(i));
    for (const Key& key : keys) {
      items[i].AddValue(XpEvaluateString(key.expression, TXpContext{items[i].Node, i + 1, count}));
    }
  }

  std::stable_sort(items.begin(), items.end(), [&](const TXpSortKey& a, const TXpSortKey& b) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (!keys[k].comparator) continue;
      const int order = keys[k].comparator->Compare(a, b, keys[k].definition->UpperFirst,
                                                    keys[k].definition->Ascending, k);
      if (order != 0) return order < 0;
    }
    return false;
  });
  for (const TXpSortKey& item : items) sorted->Add(item.Node);
  return sorted;
}

}  // namespace wendrel::xml
