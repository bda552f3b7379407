#include "app/ui/list_tree_view.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <unistd.h>

#include "app/ui/guarded.h"

namespace wendrel::app {

QByteArray EncodeDragPayload(const TreeDragPayload& payload) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << payload.tree << payload.process << qint32(payload.node);
  return bytes;
}

std::optional<TreeDragPayload> DecodeDragPayload(const QMimeData& data) {
  if (!data.hasFormat(kTreeNodeMimeType)) return std::nullopt;
  QDataStream in(data.data(kTreeNodeMimeType));
  TreeDragPayload payload;
  qint32 node = -1;
  in >> payload.tree >> payload.process >> node;
  if (in.status() != QDataStream::Ok) return std::nullopt;
  payload.node = node;
  return payload;
}

ListTreeView::ListTreeView(QString treeName, QWidget* parent) : QTreeView(parent), treeName_(std::move(treeName)) {
  setObjectName(treeName_);
  setModel(&model_);
  setHeaderHidden(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setSelectionMode(QAbstractItemView::SingleSelection);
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
  model_.Reset(std::move(tree));
  for (int node = 0; node < model_.tree().size(); ++node) {
    if (model_.tree().node(node).expanded) expand(model_.IndexOf(node));
  }
  if (auto selected = model_.tree().selected()) SelectNode(*selected);
  restoring_ = false;
}

std::optional<int> ListTreeView::SelectedNode() const {
  const QModelIndex current = currentIndex();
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
  QTreeView::mousePressEvent(event);
  Guarded([&] {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    draggedNode_ = ListTreeModel::NodeOf(index);
    if (OnNodeMouseDown) OnNodeMouseDown(*draggedNode_);
  });
}

void ListTreeView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  Guarded([&] {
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
    draggedNode_ = ListTreeModel::NodeOf(current);
    auto* mime = new QMimeData;
    mime->setData(kTreeNodeMimeType, EncodeDragPayload({treeName_, static_cast<qint64>(::getpid()), *draggedNode_}));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (OnDragging) OnDragging(true);
    drag->exec(Qt::MoveAction);
    if (OnDragging) OnDragging(false);
  });
}

bool ListTreeView::AcceptsPayload(const QMimeData* mime) const {
  if (!mime) return false;
  const auto payload = DecodeDragPayload(*mime);
  return payload && payload->tree == treeName_ && payload->process == static_cast<qint64>(::getpid()) &&
         payload->node >= 0 && payload->node < model_.tree().size();
}

void ListTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptsPayload(event->mimeData())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ListTreeView::dragMoveEvent(QDragMoveEvent* event) {
  if (AcceptsPayload(event->mimeData())) {
    setDirtyRegion(viewport()->rect());
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ListTreeView::dropEvent(QDropEvent* event) {
  if (!AcceptsPayload(event->mimeData())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  const int dragged = DecodeDragPayload(*event->mimeData())->node;
  const QModelIndex at = indexAt(event->position().toPoint());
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
