#include "app/widgets/print_preview.h"

#include <algorithm>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace wendrel::app {

TPrintPreview::TPrintPreview(output::TXpFilterPrint& filter, QWidget* parent)
    : QAbstractScrollArea(parent), FFilter(filter) {
  FFilter.OnInvalidate = [this] {
    if (!FFollowing) FollowFilter();
    viewport()->update();
  };
  FFilter.Resize(viewport()->width(), viewport()->height());
  FollowFilter();
}

TPrintPreview::~TPrintPreview() { FFilter.OnInvalidate = nullptr; }

void TPrintPreview::FollowFilter() {
  // Setting a range or value calls back into scrollContentsBy; the filter already holds these values.
  FFollowing = true;
  horizontalScrollBar()->setRange(0, FFilter.HorizontalLimit());
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  horizontalScrollBar()->setValue(FFilter.HSlidePosition());
  verticalScrollBar()->setRange(0, FFilter.VerticalLimit());
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
  verticalScrollBar()->setValue(FFilter.VSlidePosition());
  FFollowing = false;
}

void TPrintPreview::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
  const auto copy = FFilter.Paint();
  if (copy.Width <= 0 || copy.Height <= 0) return;
  output::TXpCanvas& bitmap = FFilter.PageBitmap();
  // The cairo bitmap as it is: 32-bit pixels with an unused alpha byte, read in place.
  const QImage image(bitmap.Pixels(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
  painter.drawImage(QPoint(copy.SourceX - FFilter.HSlidePosition(), copy.SourceY - FFilter.VSlidePosition()), image,
                    QRect(copy.SourceX, copy.SourceY, copy.Width, copy.Height));
}

void TPrintPreview::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  FFilter.Resize(viewport()->width(), viewport()->height());
  FollowFilter();
}

void TPrintPreview::scrollContentsBy(int /*dx*/, int /*dy*/) {
  if (FFollowing) return;
  // Both positions reach the filter before its invalidation could move either bar back.
  FFollowing = true;
  FFilter.SetHSlidePosition(horizontalScrollBar()->value());
  FFilter.SetVSlidePosition(verticalScrollBar()->value());
  FFollowing = false;
}

namespace {

void Forward(const std::function<void(int32_t, int32_t)>& handler, const QMouseEvent* event) {
  if (handler) handler(event->position().toPoint().x(), event->position().toPoint().y());
}

}  // namespace

void TPrintPreview::mousePressEvent(QMouseEvent* event) { Forward(FFilter.OnMouseDown, event); }

void TPrintPreview::mouseMoveEvent(QMouseEvent* event) { Forward(FFilter.OnMouseMove, event); }

void TPrintPreview::mouseReleaseEvent(QMouseEvent* event) {
  Forward(FFilter.OnMouseUp, event);
  if (viewport()->rect().contains(event->position().toPoint())) Forward(FFilter.OnClick, event);
}

void TPrintPreview::mouseDoubleClickEvent(QMouseEvent* event) { Forward(FFilter.OnDblClick, event); }

}  // namespace wendrel::app
