#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wendrel::xml {
class TXpDocument;
class TXpElement;
}  // namespace wendrel::xml

namespace wendrel::app {

// The tree-node data of a category; a feed or topic node carries its running number instead.
inline constexpr int CategoryNodeTag = 1000000;
// Images of a feed or topic node, unselected and selected; categories keep the default images.
inline constexpr int kLeafImageIndex = 2;
inline constexpr int kLeafSelectedIndex = 3;

struct ListTreeNode {
  std::string text;
  int data = CategoryNodeTag;  // CategoryNodeTag, or the feed's or topic's running number
  int parent = -1;             // absolute index of the parent node; -1 at the top level
  int level = 0;               // 0 at the top level
  bool expanded = false;

  bool IsCategory() const { return data == CategoryNodeTag; }
};

// The feed tree or the topic tree without widgets: every node at its absolute index, which counts all
// nodes in pre-order (a node, then its children's subtrees), expanded or not, as the tree control does.
class ListTree {
 public:
  // Adds a node as the last child of parent (-1: the top level) and answers its absolute index. The
  // parent must be the node added last or one of its ancestors, which keeps the indexes in pre-order.
  int Add(int parent, std::string text, int data);

  int size() const { return static_cast<int>(nodes_.size()); }
  bool empty() const { return nodes_.empty(); }
  const ListTreeNode& node(int index) const { return nodes_.at(static_cast<std::size_t>(index)); }
  const std::vector<ListTreeNode>& nodes() const { return nodes_; }
  std::vector<int> Children(int index) const;
  // The number of feed or topic nodes.
  int LeafCount() const { return leafCount_; }

  // Expands the nodes at these absolute indexes; an index that names no node is passed over.
  void ShowOpenNodes(const std::vector<int>& openNodes);

  // Selects the node at an absolute index; an index that names no node selects nothing.
  void Select(int index);
  std::optional<int> selected() const { return selected_; }

 private:
  std::vector<ListTreeNode> nodes_;
  std::optional<int> selected_;
  int leafCount_ = 0;
};

// Builds the tree of a feed list or topic list: every category element, in document order, under the
// node of its nearest enclosing category, named by the text of its first child; below each category
// first its own items (named by their first child's text, numbered 0, 1, 2 ... in the order they are
// added), then its sub-categories. Items outside any category are not shown.
ListTree BuildListTree(const xml::TXpDocument& document);

// The element of every node of BuildListTree's tree, at the node's absolute index: the category element
// of a category node, the item element of a feed or topic node.
std::vector<xml::TXpElement*> ListTreeElements(const xml::TXpDocument& document);

// The number of item elements of the whole list, for the feeds caption.
int ListItemCount(const xml::TXpDocument& document);

}  // namespace wendrel::app
