/*
 * Tests ListTree, which is built by Add(parent, text, data) with -1 for the top level and
 * CategoryNodeTag for categories. Nodes get absolute indexes in pre-order, with their level and
 * parent. The sample tree gives six nodes and three leaves. Children may only be appended under
 * nodes on the path of the most recently added node. Open-node lists and selections are applied by
 * index, and indexes outside the tree are dropped.
 */
#include "app/store/list_tree.h"

#include <gtest/gtest.h>

namespace wendrel::app {
namespace {

// News{ a, b, Sport{ c } }, Misc{}
ListTree SampleTree() {
  ListTree tree;
  int news = tree.Add(-1, "News", CategoryNodeTag);
  tree.Add(news, "a", 0);
  tree.Add(news, "b", 1);
  int sport = tree.Add(news, "Sport", CategoryNodeTag);
  tree.Add(sport, "c", 2);
  tree.Add(-1, "Misc", CategoryNodeTag);
  return tree;
}

TEST(ListTree, AbsoluteIndexesArePreOrderWithLevelsAndParents) {
  ListTree tree = SampleTree();
  ASSERT_EQ(tree.size(), 6);
  std::string shape;
  for (const ListTreeNode& node : tree.nodes())
    shape += std::string(static_cast<std::size_t>(node.level), '-') + node.text + "(" +
             (node.IsCategory() ? "C" : std::to_string(node.data)) + ")";
  EXPECT_EQ(shape, "News(C)-a(0)-b(1)-Sport(C)--c(2)Misc(C)");
  EXPECT_EQ(tree.Children(0), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(tree.Children(3), (std::vector<int>{4}));
  EXPECT_TRUE(tree.Children(5).empty());
  EXPECT_EQ(tree.node(4).parent, 3);
  EXPECT_EQ(tree.LeafCount(), 3);
}

// Misc was added at the top level after Sport, so adding under Sport would break the pre-order
// indexes and throws.
TEST(ListTree, AddingUnderANodeOffTheLastPathIsRefused) {
  ListTree tree = SampleTree();
  EXPECT_THROW(tree.Add(3, "late", 3), std::logic_error);
}

TEST(ListTree, OpenNodesAndSelectionSurviveByAbsoluteIndex) {
  ListTree tree = SampleTree();
  // 17 and -1 lie outside the six nodes and are skipped.
  tree.ShowOpenNodes({0, 3, 17, -1});
  std::vector<int> open;
  for (int i = 0; i < tree.size(); ++i)
    if (tree.node(i).expanded) open.push_back(i);
  EXPECT_EQ(open, (std::vector<int>{0, 3}));
  tree.Select(4);
  EXPECT_EQ(tree.selected(), 4);
  // Index 6 is one past the last node, so the selection is cleared.
  tree.Select(6);
  EXPECT_FALSE(tree.selected());
}

}  // namespace
}  // namespace wendrel::app
