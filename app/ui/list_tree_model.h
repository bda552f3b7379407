#pragma once

#include <map>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QIcon>

#include "app/store/list_tree.h"

namespace wendrel::app {

// The feed tree or the topic tree for a QTreeView. Each item's internal id is its node's absolute
// index, so an index survives nothing but a reset, which every reload of the list does.
class ListTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit ListTreeModel(QObject* parent = nullptr);

  // Shows another tree (a reload); all indexes handed out before become invalid.
  void Reset(ListTree tree);
  const ListTree& tree() const { return tree_; }
  // Marks nodes as failing, each with its reason, shown by a warning icon and in the node's hint; the
  // nodes not named lose their mark. A reset keeps the marks of the nodes at the same indexes.
  void SetMarks(std::map<int, std::string> marks);
  // Keeps the tree's selection in step with the view's.
  void Select(int node) { tree_.Select(node); }

  QModelIndex IndexOf(int node) const;
  // The node's absolute index; -1 for the invisible root.
  static int NodeOf(const QModelIndex& index) { return index.isValid() ? static_cast<int>(index.internalId()) : -1; }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const std::vector<int>& ChildrenOf(int node) const { return children_[static_cast<std::size_t>(node + 1)]; }

  ListTree tree_;
  std::vector<std::vector<int>> children_;  // per node + 1 (slot 0: the top level)
  std::vector<int> row_;                    // each node's row under its parent
  std::map<int, std::string> marks_;        // failing nodes and why
  // Made once: an icon made for every row painted would fill the pixmap cache with copies of the same few.
  QIcon categoryIcon_;
  QIcon feedIcon_;
  QIcon markedIcon_;
};

}  // namespace wendrel::app
