#pragma once

#include <QAbstractScrollArea>

#include "output/filter_print.h"

namespace wendrel::app {

// Shows the print filter's page bitmap in a scrollable window. The scroll bars are the filter's slide
// positions; resizing and mouse events go to the filter, and the window repaints when the filter asks.
// The filter must outlive the preview.
class TPrintPreview : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TPrintPreview(output::TXpFilterPrint& filter, QWidget* parent = nullptr);
  ~TPrintPreview() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Scroll bar ranges and values from the filter's limits and slide positions.
  void FollowFilter();

  output::TXpFilterPrint& filter_;
  bool following_ = false;
};

}  // namespace wendrel::app
