/*
 * Lets a child strip resize its frameless window horizontally from one edge. The strip watches the
 * window's events and moves back over its edge on each resize or show. A left press first asks the
 * window system for a native resize; only if that is refused does it record the press point and
 * geometry, and each later move resizes from that snapshot until release.
 */
#include "app/widgets/side_grip.h"

#include <QMouseEvent>
#include <QWindow>
#include <algorithm>

namespace wendrel::app {

SideGrip::SideGrip(QWidget& window, Qt::Edge edge) : QWidget(&window), window_(window), edge_(edge) {
  setCursor(Qt::SizeHorCursor);
  window.installEventFilter(this);
  FollowWindow();
}

void SideGrip::FollowWindow() {
  const int x = edge_ == Qt::LeftEdge ? 0 : window_.width() - kThickness;
  setGeometry(x, 0, kThickness, window_.height());
  raise();
}

bool SideGrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) FollowWindow();
  return false;
}

void SideGrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QWindow* handle = window_.windowHandle();
  if (handle && handle->startSystemResize(edge_)) return;
  dragging_ = true;
  pressAt_ = event->globalPosition().toPoint();
  pressGeometry_ = window_.geometry();
}

void SideGrip::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const int moved = event->globalPosition().toPoint().x() - pressAt_.x();
  QRect geometry = pressGeometry_;
  // The left side follows the pointer but stops kMinWindowWidth short of the fixed right side:
  // with right 499 it stays at most at 400, leaving width 100.
  if (edge_ == Qt::LeftEdge)
    geometry.setLeft(std::min(pressGeometry_.left() + moved, pressGeometry_.right() + 1 - kMinWindowWidth));
  else
    geometry.setWidth(std::max(pressGeometry_.width() + moved, kMinWindowWidth));
  window_.setGeometry(geometry);
}

void SideGrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace wendrel::app
