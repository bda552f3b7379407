#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace wendrel::app {

// A thin strip along the left or right edge of a frameless window: dragging it changes the window's
// width from that side. The window system resizes the window where it can; elsewhere the strip
// follows the pointer itself.
class SideGrip : public QWidget {
 public:
  static constexpr int kThickness = 4;
  static constexpr int kMinWindowWidth = 100;

  SideGrip(QWidget& window, Qt::Edge edge);

  // Keeps the strip over its edge of the window, above the window's other children.
  void FollowWindow();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  Qt::Edge edge_;
  bool dragging_ = false;
  QPoint pressAt_;
  QRect pressGeometry_;
};

}  // namespace wendrel::app
