/*
 * Keeps a copy of the feed or topic tree without widgets, as a flat vector in pre-order, and
 * builds it from a list document. WalkListTree is the one traversal: BuildListTree adds its nodes
 * to a ListTree and ListTreeElements collects the elements, so one absolute index names a node in
 * the first and its element in the second.
 */
#include "app/store/list_tree.h"

#include <stdexcept>
#include <unordered_map>

#include "app/store/content_children.h"
#include "xml/document.h"
#include "xml/element.h"

namespace wendrel::app {

int ListTree::Add(int parent, std::string text, int data) {
  if (parent != -1) {
    // Walks up from the last node added. With node 0 a category, 1 its item and 2 its
    // sub-category, parent 0 is accepted but parent 1 throws, because the path from 2 runs 2, 0.
    int last = size() - 1;
    while (last != -1 && last != parent) last = nodes_[static_cast<std::size_t>(last)].parent;
    if (last != parent) throw std::logic_error("ListTree::Add: parent is not on the last added path");
  }
  ListTreeNode added;
  added.text = std::move(text);
  added.data = data;
  added.parent = parent;
  added.level = parent == -1 ? 0 : node(parent).level + 1;
  if (!added.IsCategory()) ++leafCount_;
  nodes_.push_back(std::move(added));
  return size() - 1;
}

std::vector<int> ListTree::Children(int index) const {
  std::vector<int> children;
  // The scan stops at the first node that is no deeper than index, which is the end of its
  // subtree.
  for (int i = index + 1; i < size() && nodes_[static_cast<std::size_t>(i)].level > node(index).level; ++i)
    if (nodes_[static_cast<std::size_t>(i)].parent == index) children.push_back(i);
  return children;
}

void ListTree::ShowOpenNodes(const std::vector<int>& openNodes) {
  for (int index : openNodes)
    if (index >= 0 && index < size()) nodes_[static_cast<std::size_t>(index)].expanded = true;
}

void ListTree::Select(int index) {
  if (index >= 0 && index < size())
    selected_ = index;
  else
    selected_.reset();
}

namespace {

// Walks the list as the tree shows it, calling add(parent node, element, data) for every node in
// absolute-index order; add answers the new node's index.
template <class Add>
void WalkListTree(const xml::TXpDocument& document, Add add) {
  std::unordered_map<const xml::TXpNode*, int> categoryNodes;
  int feedNumber = 0;
  auto categories = document.GetElementsByTagName(u"category");
  for (const auto& category : *categories) {
    int parent = -1;
    // Categories arrive in document order, so an enclosing category already has its node, and the
    // nearest one found wins.
    for (xml::TXpNode* up = category->ParentNode(); up; up = up->ParentNode()) {
      auto found = categoryNodes.find(up);
      if (found != categoryNodes.end()) {
        parent = found->second;
        break;
      }
    }
    int categoryNode = add(parent, *category, CategoryNodeTag);
    categoryNodes[category.get()] = categoryNode;
    // A category's items are added before any of its sub-categories, whatever their order in the
    // document. The running number spans the whole list: two items in one category and one in the
    // next are numbered 0, 1, 2.
    for (const auto& child : category->ChildNodes())
      if (child->NodeType() == xml::ELEMENT_NODE && child->NodeName() == u"item")
        add(categoryNode, *child, feedNumber++);
  }
}

}  // namespace

ListTree BuildListTree(const xml::TXpDocument& document) {
  ListTree tree;
  WalkListTree(document, [&tree](int parent, xml::TXpNode& element, int data) {
    return tree.Add(parent, ChildText(element, 1), data);
  });
  return tree;
}

std::vector<xml::TXpElement*> ListTreeElements(const xml::TXpDocument& document) {
  std::vector<xml::TXpElement*> elements;
  WalkListTree(document, [&elements](int, xml::TXpNode& element, int) {
    elements.push_back(static_cast<xml::TXpElement*>(&element));
    return static_cast<int>(elements.size()) - 1;
  });
  return elements;
}

// Counts items outside categories too, so it can be larger than LeafCount.
int ListItemCount(const xml::TXpDocument& document) { return document.GetElementsByTagName(u"item")->GetLength(); }

}  // namespace wendrel::app
