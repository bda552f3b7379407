/*
 * Sorts a node list by a sequence of keys. Each key's expression is evaluated once per node into
 * strings, and a stable sort then orders indices by comparing those stored values key by key. The
 * per-value work of the text and number comparators is done ahead, when a comparator is exactly
 * one of those classes: text is folded into a first-pass key and numbers are parsed. Other
 * comparators get the full call. The first key's folded text rides in each sort entry, so most
 * comparisons end there.
 */
#include "xml/node_sorter.h"

#include <algorithm>
#include <typeinfo>

#include "xml/node.h"
#include "xml/sort_key_detail.h"
#include "xml/xpath_evaluator.h"
#include "xml/xpath_expression.h"
#include "xml/xpath_number.h"

namespace wendrel::xml {

TXpComparator* TXpSortKeyDefinition::FindComparator() const {
  // With no comparator for the language, the data type's "default" one is used, else nullptr.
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

  // The built-in comparators' work that depends on one value alone (folding a text, reading a number) is
  // done once per value instead of once per comparison.
  enum class Shortcut { None, Text, Number };
  struct Key {
    TXpExpression expression;
    const TXpSortKeyDefinition* definition;
    TXpComparator* comparator;
    Shortcut shortcut;
  };
  std::vector<Key> keys;
  for (std::size_t i = 0; i < definitions.GetCount(); ++i) {
    const TXpSortKeyDefinition& definition = definitions.GetItem(i);
    TXpComparator* comparator = definition.Comparator ? definition.Comparator : definition.FindComparator();
    Shortcut shortcut = Shortcut::None;
    // typeid matches the exact class only, so a subclass of either comparator takes the general
    // path.
    if (comparator && typeid(*comparator) == typeid(TXpTextComparator)) shortcut = Shortcut::Text;
    if (comparator && typeid(*comparator) == typeid(TXpNumberComparator)) shortcut = Shortcut::Number;
    keys.push_back(Key{TXpExpression::Compile(definition.Select), &definition, comparator, shortcut});
    if (definition.NamespaceScope) keys.back().expression.ResolvePrefixes(*definition.NamespaceScope);
  }

  const std::size_t count = static_cast<std::size_t>(nodes->GetLength());
  const std::size_t width = keys.size();
  std::vector<TXpSortKey> items(count);
  // Per-node, per-key values sit in flat arrays with stride width: with 3 keys, node 2 key 1 is at
  // 2*3+1 = 7.
  std::vector<std::u16string> firstPass(count * width);
  std::vector<double> numbers(count * width);
  for (std::size_t i = 0; i < count; ++i) {
    items[i].Node = nodes->Item(static_cast<int32_t>(i));
    for (std::size_t k = 0; k < width; ++k) {
      // The context position is 1-based: the first node gets position 1, and the context size is
      // count.
      items[i].AddValue(XpEvaluateString(keys[k].expression, TXpContext{items[i].Node, i + 1, count}));
      if (keys[k].shortcut == Shortcut::Text)
        firstPass[i * width + k] = TXpTextComparator::FirstPassKey(items[i].Values[k]);
      if (keys[k].shortcut == Shortcut::Number) numbers[i * width + k] = XpTextToFloat(items[i].Values[k]);
    }
  }

  // The first key's first-pass text travels with each entry, so that most comparisons read nothing else.
  struct Entry {
    std::size_t index;
    std::u16string_view lead;
  };
  const bool leadByText = width > 0 && keys[0].shortcut == Shortcut::Text;
  const bool leadAscending = width > 0 && keys[0].definition->Ascending;
  std::vector<Entry> order(count);
  for (std::size_t i = 0; i < count; ++i) {
    // When the first key has no text shortcut, every lead is empty, so the lead comparison ties
    // and the key loop decides.
    order[i] = Entry{i, leadByText ? std::u16string_view(firstPass[i * width]) : std::u16string_view()};
  }
  std::stable_sort(order.begin(), order.end(), [&](const Entry& x, const Entry& y) {
    // Differing first-pass texts settle the order at once; a descending first key flips the sense.
    if (const int lead = x.lead.compare(y.lead); lead != 0) return leadAscending ? lead < 0 : lead > 0;
    const std::size_t a = x.index;
    const std::size_t b = y.index;
    for (std::size_t k = 0; k < width; ++k) {
      const Key& key = keys[k];
      if (!key.comparator) continue;
      int result = 0;
      if (key.shortcut == Shortcut::Number) {
        result = TXpNumberComparator::CompareNumbers(numbers[a * width + k], numbers[b * width + k]);
        if (!key.definition->Ascending) result = -result;
      } else if (key.shortcut == Shortcut::Text) {
        result = firstPass[a * width + k].compare(firstPass[b * width + k]);
        // Equal folded texts go to the full comparator, which is given Ascending itself; only a
        // first-pass result is flipped here.
        if (result == 0) {
          result =
              key.comparator->Compare(items[a], items[b], key.definition->UpperFirst, key.definition->Ascending, k);
        } else if (!key.definition->Ascending) {
          result = -result;
        }
      } else {
        result = key.comparator->Compare(items[a], items[b], key.definition->UpperFirst, key.definition->Ascending, k);
      }
      // A negative result puts x first; a tie moves on to the next key.
      if (result != 0) return result < 0;
    }
    // Nodes that tie under every key answer false, and stable_sort keeps their input order.
    return false;
  });
  for (const Entry& entry : order) sorted->Add(items[entry.index].Node);
  return sorted;
}

}  // namespace wendrel::xml
