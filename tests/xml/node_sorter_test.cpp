/*
 * Tests the sorter that orders a node list by one or more sort keys, each an XPath expression with
 * a data type, a direction and a case order. The fixture builds a flat list of item elements whose
 * n and t attributes come from the test. It selects them in document order and reports a sort as
 * their i values joined by blanks, so an expected string reads as original positions in sorted
 * order. Build must run before Sorted, since Sorted reads the list Build selects. The last test
 * checks a random list against the number and text comparators directly, including that ties keep
 * document order.
 */
#include "xml/node_sorter.h"

#include <gtest/gtest.h>

#include <random>

#include "xml/xpath_select.h"
#include "xpath_test_support.h"

namespace wendrel::xml {
namespace {

using testing::TreeBuilder;

class NodeSorter : public ::testing::Test {
 protected:
  // One <item n="..." t="..."/> per entry, in order.
  void Build(const std::vector<std::pair<std::u16string, std::u16string>>& items) {
    TreeBuilder builder(*doc);
    builder.Open(u"list");
    for (std::size_t i = 0; i < items.size(); ++i) {
      builder.Leaf(u"item", {{u"n", items[i].first}, {u"t", items[i].second}, {u"i", XpFromUtf8(std::to_string(i))}});
    }
    // Replaces any earlier list; the selection comes back in document order, which is also the
    // order of items.
    nodes = SelectNodes(*doc, u"//item");
  }

  // The i attributes of the sorted nodes.
  std::string Sorted(const TXpSortKeyDefinitions& definitions) {
    // The sorter returns a new list that the caller owns, leaving the input list as Build made it.
    std::unique_ptr<TXpNodeList> sorted = TXpNodeSorter().Sort(nodes.get(), definitions);
    std::string order;
    for (const auto& node : *sorted) {
      if (!order.empty()) order += ' ';
      // Reading @i through XPath yields the index as text, so a result for three nodes looks like
      // "2 1 0".
      order += XpToUtf8(SelectString(*node, u"@i"));
    }
    return order;
  }

  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  std::unique_ptr<TXpNodeList> nodes;
};

// Fills a key definition; unless told otherwise, keys sort ascending with lower case first.
TXpSortKeyDefinition Definition(std::u16string select, std::uint8_t dataType, bool ascending = true,
                                bool upperFirst = false) {
  TXpSortKeyDefinition definition;
  definition.Select = std::move(select);
  definition.DataType = dataType;
  definition.Ascending = ascending;
  definition.UpperFirst = upperFirst;
  return definition;
}

TEST_F(NodeSorter, SortsByNumberAndTextKeys) {
  // Item 2 has a key that is not a number, and item 3 shares the number 9 with item 1.
  Build({{u"10", u"pear"}, {u"9", u"Apple"}, {u"n/a", u"apple"}, {u"9", u"\u00e9clair"}});
  TXpSortKeyDefinitions byNumber;
  byNumber.Add(Definition(u"@n", kSortDataNumber));
  // Ascending, the non-number item 2 comes first, then both 9s with item 1 before item 3 as in the
  // document, then 10.
  EXPECT_EQ(Sorted(byNumber), "2 1 3 0");

  TXpSortKeyDefinitions byNumberDescending;
  byNumberDescending.Add(Definition(u"@n", kSortDataNumber, false));
  // Descending puts the non-number last, yet the two 9s still keep document order, 1 before 3, so
  // ties are not reversed with the direction.
  EXPECT_EQ(Sorted(byNumberDescending), "0 1 3 2");

  TXpSortKeyDefinitions byText;
  byText.Add(Definition(u"@t", kSortDataText));
  // "apple" precedes "Apple" by default, and "éclair" falls between them and "pear" although é has
  // a higher code than p, so text is not compared by raw code unit.
  EXPECT_EQ(Sorted(byText), "2 1 3 0");
  TXpSortKeyDefinitions byTextUpperFirst;
  byTextUpperFirst.Add(Definition(u"@t", kSortDataText, true, true));
  // With upper case first the two apples swap, giving item 1 before item 2.
  EXPECT_EQ(Sorted(byTextUpperFirst), "1 2 3 0");

  TXpSortKeyDefinitions twoKeys;
  twoKeys.Add(Definition(u"@n", kSortDataNumber));
  twoKeys.Add(Definition(u"@t", kSortDataText, false));
  // The second key only breaks the tie between the two 9s; descending on text puts "éclair" (3)
  // before "Apple" (1).
  EXPECT_EQ(Sorted(twoKeys), "2 3 1 0");
}

TEST_F(NodeSorter, KeysSeeTheirPositionAndEmptyInputsGiveEmptyLists) {
  Build({{u"1", u"a"}, {u"2", u"b"}, {u"3", u"c"}});
  TXpSortKeyDefinitions byPosition;
  // The key is evaluated with each node's position in the input list as context, so for three
  // items the keys are 2, 1 and 0 and ascending order reverses the list.
  byPosition.Add(Definition(u"last() - position()", kSortDataNumber));
  EXPECT_EQ(Sorted(byPosition), "2 1 0");
  // A null input and an empty input both give a list rather than a null pointer, so GetLength can
  // be called on the result.
  EXPECT_EQ(TXpNodeSorter().Sort(nullptr, byPosition)->GetLength(), 0);
  TXpNodeList empty;
  EXPECT_EQ(TXpNodeSorter().Sort(&empty, byPosition)->GetLength(), 0);
}

// Random keys, many of them equal or not numbers: the result must be ordered under the keys, and nodes
// with equal keys must keep their document order.
TEST_F(NodeSorter, RandomInputsSortStablyUnderEveryKey) {
  // A fixed seed keeps the 300 items the same on every run.
  std::mt19937 random(11);
  // These include equal numbers written differently ("2" and "2.0"), text that is not a number and
  // empty strings, so ties and non-numbers are frequent.
  const std::u16string numbers[] = {u"1", u"2", u"2.0", u"-1", u"x", u"", u"10"};
  const std::u16string texts[] = {u"a", u"A", u"b", u"\u00e1", u"a-", u"", u"B"};
  std::vector<std::pair<std::u16string, std::u16string>> items;
  for (int i = 0; i < 300; ++i) items.emplace_back(numbers[random() % 7], texts[random() % 7]);
  Build(items);

  TXpSortKeyDefinitions definitions;
  definitions.Add(Definition(u"@n", kSortDataNumber));
  definitions.Add(Definition(u"@t", kSortDataText, false));
  std::unique_ptr<TXpNodeList> sorted = TXpNodeSorter().Sort(nodes.get(), definitions);
  ASSERT_EQ(sorted->GetLength(), 300);

  // Builds the two key values the way the definitions do, one from @n and one from @t, in that
  // order.
  auto key = [](TXpNode* node) {
    TXpSortKey k;
    k.Node = node;
    k.AddValue(SelectString(*node, u"@n"));
    k.AddValue(SelectString(*node, u"@t"));
    return k;
  };
  const TXpNumberComparator number;
  const TXpTextComparator text;
  for (int i = 1; i < sorted->GetLength(); ++i) {
    const TXpSortKey a = key(sorted->Item(i - 1));
    const TXpSortKey b = key(sorted->Item(i));
    // The last argument picks which value of the key to compare, 0 for @n and 1 for @t.
    int order = number.Compare(a, b, false, true, 0);
    // The text key is consulted only when the number key ties, as with two definitions in the
    // sorter.
    if (order == 0) order = text.Compare(a, b, false, false, 1);
    ASSERT_LE(order, 0) << "at " << i;
    if (order == 0) {
      // Adjacent nodes with equal keys must keep rising i values, which is what a stable sort
      // leaves.
      ASSERT_LT(SelectNumber(*a.Node, u"@i"), SelectNumber(*b.Node, u"@i")) << "unstable at " << i;
    }
  }
}

}  // namespace
}  // namespace wendrel::xml
