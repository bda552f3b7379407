#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QTreeView>

#include "app/store/tree_drag_payload.h"
#include "app/ui/list_tree_model.h"

class QMimeData;

namespace wendrel::app {

// The feed tree or the topic tree: a QTreeView over a ListTreeModel that reports clicks, expansion,
// focus and drops as the main window's handlers expect them. A drop is accepted only from a node of
// this same tree in this same process.
class ListTreeView : public QTreeView {
  Q_OBJECT
 public:
  ListTreeView(QString treeName, QWidget* parent = nullptr);

  ListTreeModel& listModel() { return model_; }
  const ListTree& tree() const { return model_.tree(); }

  // Shows a freshly loaded tree with its expanded nodes and its selection.
  void ShowTree(ListTree tree);
  // The selected node's absolute index; none when nothing is selected.
  std::optional<int> SelectedNode() const;
  void SelectNode(int node);
  // The absolute indexes of the expanded nodes, in tree order.
  std::vector<int> ExpandedNodes() const;
  // The first visible node, or none for an empty tree.
  std::optional<int> TopNode() const;

  std::function<void(int node)> OnNodeMouseDown;
  std::function<void(std::optional<int> node, Qt::MouseButton button)> OnNodeMouseUp;
  std::function<void(int node)> OnExpanded;
  std::function<void()> OnEnter;
  std::function<void(bool dragging)> OnDragging;
  std::function<void(int dragged, std::optional<int> target)> OnDragDrop;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The node a drag over this tree carries, when the tree takes its drop.
  std::optional<int> AcceptedNode(const QMimeData* mime) const;

  QString treeName_;
  ListTreeModel model_;
  bool restoring_ = false;  // expansion while a tree is shown again is not the user's
};

}  // namespace wendrel::app
