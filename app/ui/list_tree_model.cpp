/*
 * Presents a ListTree, whose nodes name their parent by absolute index, as a one-column Qt item
 * model. Reset builds two tables from the parent links: each node's child list and each node's row
 * among its siblings. With these tables, index, parent and rowCount answer without searching. Each
 * QModelIndex carries the node's absolute index as its internal id, which NodeOf reads back.
 * Failure marks are kept apart from the tree and change only the icon and the tooltip.
 */
#include "app/ui/list_tree_model.h"

#include <utility>

#include <QApplication>
#include <QStyle>

namespace wendrel::app {

ListTreeModel::ListTreeModel(QObject* parent)
    : QAbstractItemModel(parent),
      categoryIcon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      feedIcon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
      markedIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

void ListTreeModel::Reset(ListTree tree) {
  beginResetModel();
  tree_ = std::move(tree);
  // Example: parents {-1, 0, 0, -1} give children_ [{0,3},{1,2},{},{},{}] and row_ {0,0,1,1};
  // parent -1 maps to slot 0, the top level.
  children_.assign(static_cast<std::size_t>(tree_.size()) + 1, {});
  row_.assign(static_cast<std::size_t>(tree_.size()), 0);
  for (int node = 0; node < tree_.size(); ++node) {
    auto& siblings = children_[static_cast<std::size_t>(tree_.node(node).parent + 1)];
    row_[static_cast<std::size_t>(node)] = static_cast<int>(siblings.size());
    siblings.push_back(node);
  }
  endResetModel();
}

void ListTreeModel::SetMarks(std::map<int, std::string> marks) {
  std::map<int, std::string> before = std::exchange(marks_, std::move(marks));
  // Both the old and the new marks are repainted, so a node that lost its mark shows its plain
  // icon again; a node beyond the tree has no valid index and is skipped.
  for (const auto* changed : {&before, &marks_}) {
    for (const auto& [node, reason] : *changed) {
      const QModelIndex index = IndexOf(node);
      if (index.isValid()) emit dataChanged(index, index, {Qt::DecorationRole, Qt::ToolTipRole});
    }
  }
}

QModelIndex ListTreeModel::IndexOf(int node) const {
  if (node < 0 || node >= tree_.size()) return {};
  return createIndex(row_[static_cast<std::size_t>(node)], 0, static_cast<quintptr>(node));
}

QModelIndex ListTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) return {};
  const auto& children = ChildrenOf(NodeOf(parent));
  if (row >= static_cast<int>(children.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex ListTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  // A top-level node's parent is -1, for which IndexOf answers the invalid root index.
  return IndexOf(tree_.node(NodeOf(child)).parent);
}

int ListTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(ChildrenOf(NodeOf(parent)).size());
}

int ListTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ListTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const ListTreeNode& node = tree_.node(NodeOf(index));
  const auto mark = marks_.find(NodeOf(index));
  const bool marked = mark != marks_.end();
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(node.text);
    case Qt::ToolTipRole: return QString::fromStdString(marked ? node.text + "\n" + mark->second : node.text);
    case Qt::DecorationRole:
      if (marked) return markedIcon_;
      return node.IsCategory() ? categoryIcon_ : feedIcon_;
    case Qt::UserRole: return node.data;
    default: return {};
  }
}

Qt::ItemFlags ListTreeModel::flags(const QModelIndex& index) const {
  // The invisible root takes drops, so a node can be dropped on the empty area below the rows.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

}  // namespace wendrel::app
