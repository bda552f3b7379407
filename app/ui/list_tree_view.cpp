/*
 * Wraps its own ListTreeModel in a single-selection tree view. It turns the toolkit's mouse,
 * focus, expansion and drag events into the std::function callbacks the owner sets, each run
 * inside Guarded. ShowTree reloads the model and reopens the saved expansion and selection with
 * restoring_ raised, so those expansions are not reported through OnExpanded. A drag carries a
 * payload of tree name, process id and node index. A drop reaches OnDragDrop only after the event
 * loop has finished the drag.
 */
#include "app/ui/list_tree_view.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <unistd.h>

#include "app/ui/guarded.h"

namespace wendrel::app {

ListTreeView::ListTreeView(QString treeName, QWidget* parent) : QTreeView(parent), treeName_(std::move(treeName)) {
  setObjectName(treeName_);
  setModel(&model_);
  setHeaderHidden(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Runs on every current-index change, programmatic ones included, so the stored selection
  // follows SelectNode as well as clicks.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { model_.Select(ListTreeModel::NodeOf(current)); });
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    Guarded([&] {
      if (!restoring_ && OnExpanded) OnExpanded(ListTreeModel::NodeOf(index));
    });
  });
}

void ListTreeView::ShowTree(ListTree tree) {
  restoring_ = true;
  // The model is reset first so IndexOf answers for the new tree's nodes.
  model_.Reset(std::move(tree));
  for (int node = 0; node < model_.tree().size(); ++node) {
    if (model_.tree().node(node).expanded) expand(model_.IndexOf(node));
  }
  if (auto selected = model_.tree().selected()) SelectNode(*selected);
  restoring_ = false;
}

std::optional<int> ListTreeView::SelectedNode() const {
  const QModelIndex current = currentIndex();
  // The current index alone is not enough: it must also be selected.
  if (!current.isValid() || !selectionModel()->isSelected(current)) return std::nullopt;
  return ListTreeModel::NodeOf(current);
}

void ListTreeView::SelectNode(int node) {
  const QModelIndex index = model_.IndexOf(node);
  if (!index.isValid()) return;
  // A selected node is shown: its ancestors open, as the user's own expansion would not be.
  const bool restoring = restoring_;
  restoring_ = true;
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) expand(parent);
  // The caller's flag is put back, not cleared, so a call from within ShowTree keeps restoring_
  // raised.
  restoring_ = restoring;
  setCurrentIndex(index);
  scrollTo(index);
}

std::vector<int> ListTreeView::ExpandedNodes() const {
  std::vector<int> open;
  for (int node = 0; node < model_.tree().size(); ++node) {
    if (isExpanded(model_.IndexOf(node))) open.push_back(node);
  }
  return open;
}

std::optional<int> ListTreeView::TopNode() const {
  if (model_.tree().empty()) return std::nullopt;
  return 0;
}

void ListTreeView::mousePressEvent(QMouseEvent* event) {
  // The base handler runs first, so the selection already reflects the press when OnNodeMouseDown
  // runs; a press on empty space reports nothing.
  QTreeView::mousePressEvent(event);
  Guarded([&] {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    if (OnNodeMouseDown) OnNodeMouseDown(ListTreeModel::NodeOf(index));
  });
}

void ListTreeView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  Guarded([&] {
    // Reports the selection after the release, which may be none, together with the released
    // button.
    if (OnNodeMouseUp) OnNodeMouseUp(SelectedNode(), event->button());
  });
}

void ListTreeView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  // Entering the tree from another control; focus coming back with its window or from a menu is not.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  Guarded([&] {
    if (OnEnter) OnEnter();
  });
}

void ListTreeView::startDrag(Qt::DropActions) {
  Guarded([&] {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    const int dragged = ListTreeModel::NodeOf(current);
    // QDrag takes ownership of the mime data; exec blocks until the drag ends, so OnDragging
    // brackets the whole drag.
    auto* mime = new QMimeData;
    mime->setData(kTreeNodeMimeType,
                  QByteArray::fromStdString(EncodeDragPayload({treeName_.toStdString(), ::getpid(), dragged})));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (OnDragging) OnDragging(true);
    drag->exec(Qt::MoveAction);
    if (OnDragging) OnDragging(false);
  });
}

std::optional<int> ListTreeView::AcceptedNode(const QMimeData* mime) const {
  if (!mime || !mime->hasFormat(kTreeNodeMimeType)) return std::nullopt;
  const QByteArray bytes = mime->data(kTreeNodeMimeType);
  const auto payload = DecodeDragPayload(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // The payload is checked against this tree's name, this process's id and the current node count,
  // so a payload from the other tree or from another process is refused.
  if (!payload || !AcceptsTreeDrop(*payload, treeName_.toStdString(), ::getpid(), model_.tree().size()))
    return std::nullopt;
  return payload->node;
}

void ListTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptedNode(event->mimeData())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ListTreeView::dragMoveEvent(QDragMoveEvent* event) {
  if (AcceptedNode(event->mimeData())) {
    setDirtyRegion(viewport()->rect());
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ListTreeView::dropEvent(QDropEvent* event) {
  const std::optional<int> accepted = AcceptedNode(event->mimeData());
  if (!accepted) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  const int dragged = *accepted;
  const QModelIndex at = indexAt(event->position().toPoint());
  // A drop on empty space gives no target.
  const std::optional<int> target = at.isValid() ? std::optional<int>(ListTreeModel::NodeOf(at)) : std::nullopt;
  // The tree is reloaded by the drop; run it once the drag has ended and its indexes are no longer used.
  QMetaObject::invokeMethod(
      this,
      [this, dragged, target] {
        Guarded([&] {
          if (OnDragDrop) OnDragDrop(dragged, target);
        });
      },
      Qt::QueuedConnection);
}

}  // namespace wendrel::app
