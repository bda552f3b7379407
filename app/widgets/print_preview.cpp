/*
 * Shows the pages that a TXpFilterPrint renders in a scrollable view. The filter owns the page
 * bitmap, the scroll limits and the scroll positions. This widget mirrors them into its scroll
 * bars, copies the visible part of the bitmap when it paints, and forwards mouse events to the
 * filter's handlers. Resizes pass the viewport size to the filter and scroll-bar moves pass the
 * positions back, with the following_ flag stopping each direction from echoing the other. The
 * widget also stays aligned inside its parent and draws a bevelled frame around the viewport,
 * making room for it through viewport margins.
 */
#include "app/widgets/print_preview.h"

#include <algorithm>

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace wendrel::app {

TPrintPreview::TPrintPreview(output::TXpFilterPrint& filter, QWidget* parent)
    : QAbstractScrollArea(parent), filter_(filter) {
  // The frame is the bevels and border of the properties, drawn by the preview itself.
  setFrameShape(QFrame::NoFrame);
  // Invalidation re-syncs the bars unless this widget is itself pushing positions into the filter.
  // The destructor clears this callback because it captures this.
  filter_.OnInvalidate = [this] {
    if (!following_) FollowFilter();
    viewport()->update();
  };
  PassScreenResolution();
  // The viewport size goes to the filter before FollowFilter, so the limits read back already fit
  // the current viewport.
  filter_.Resize(viewport()->width(), viewport()->height());
  FollowFilter();
  WatchParent();
}

TPrintPreview::~TPrintPreview() { filter_.OnInvalidate = nullptr; }

void TPrintPreview::PassScreenResolution() { filter_.SetScreenResolution(logicalDpiX(), logicalDpiY()); }

void TPrintPreview::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // Shown on a screen of its own resolution, which the next run lays its pages out at.
  PassScreenResolution();
}

void TPrintPreview::SetAlign(TAlign align) {
  align_ = align;
  FollowParent();
}

void TPrintPreview::WatchParent() {
  // When the parent changes, the filter moves from the old parent to the new one, so only resizes
  // of the current parent realign the preview.
  if (watchedParent_ == parentWidget()) return;
  if (watchedParent_) watchedParent_->removeEventFilter(this);
  watchedParent_ = parentWidget();
  if (watchedParent_) watchedParent_->installEventFilter(this);
  FollowParent();
}

void TPrintPreview::FollowParent() {
  if (const QWidget* parent = parentWidget()) setGeometry(AlignedGeometry(align_, parent->contentsRect(), geometry()));
}

bool TPrintPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedParent_ && event->type() == QEvent::Resize) FollowParent();
  // The base result is returned, so the parent still handles its own resize.
  return QAbstractScrollArea::eventFilter(watched, event);
}

bool TPrintPreview::event(QEvent* event) {
  const bool handled = QAbstractScrollArea::event(event);
  if (event->type() == QEvent::ParentChange) WatchParent();
  if (event->type() == QEvent::Paint) {
    // The frame rings the page window inside the scroll bars.
    QPainter painter(this);
    // The frame is drawn after the base handles the paint, so it lands on top. It is drawn in the
    // viewport rectangle widened by the frame's insets, which is exactly the margin ApplyFrame
    // reserved.
    frame_.Paint(painter, viewport()->geometry().marginsAdded(frame_.Insets()), palette());
  }
  return handled;
}

void TPrintPreview::ApplyFrame() {
  setViewportMargins(frame_.Insets());
  update();
}

void TPrintPreview::SetBevelEdges(TBevelEdges edges) {
  // Edge bits outside kAllBevelEdges are dropped.
  frame_.BevelEdges = edges & kAllBevelEdges;
  ApplyFrame();
}

void TPrintPreview::SetBevelInner(TBevelCut cut) {
  frame_.BevelInner = cut;
  ApplyFrame();
}

void TPrintPreview::SetBevelKind(TBevelKind kind) {
  frame_.BevelKind = kind;
  ApplyFrame();
}

void TPrintPreview::SetBevelOuter(TBevelCut cut) {
  frame_.BevelOuter = cut;
  ApplyFrame();
}

void TPrintPreview::SetBevelWidth(int width) {
  frame_.BevelWidth = std::max(1, width);
  ApplyFrame();
}

void TPrintPreview::SetBorderWidth(int width) {
  frame_.BorderWidth = std::max(0, width);
  ApplyFrame();
}

void TPrintPreview::FollowFilter() {
  // Setting a range or value calls back into scrollContentsBy; the filter already holds these values.
  following_ = true;
  horizontalScrollBar()->setRange(0, filter_.HorizontalLimit());
  // The page step is kept at least 1, even while the viewport has no width or height.
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  horizontalScrollBar()->setValue(filter_.HSlidePosition());
  verticalScrollBar()->setRange(0, filter_.VerticalLimit());
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
  verticalScrollBar()->setValue(filter_.VSlidePosition());
  following_ = false;
}

void TPrintPreview::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
  const auto copy = filter_.Paint();
  // When the filter reports nothing to copy, only the background fill shows.
  if (copy.Width <= 0 || copy.Height <= 0) return;
  output::TXpCanvas& bitmap = filter_.PageBitmap();
  // The cairo bitmap as it is: 32-bit pixels with an unused alpha byte, read in place.
  const QImage image(bitmap.Pixels(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
  // The copy rectangle is in page-bitmap coordinates, and subtracting the slide positions places
  // it in the viewport. For example, SourceX 500 with HSlidePosition 400 draws at x 100.
  painter.drawImage(QPoint(copy.SourceX - filter_.HSlidePosition(), copy.SourceY - filter_.VSlidePosition()), image,
                    QRect(copy.SourceX, copy.SourceY, copy.Width, copy.Height));
}

void TPrintPreview::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  filter_.Resize(viewport()->width(), viewport()->height());
  FollowFilter();
}

// The deltas are ignored because the bars' absolute values are what the filter stores.
void TPrintPreview::scrollContentsBy(int /*dx*/, int /*dy*/) {
  if (following_) return;
  // Both positions reach the filter before its invalidation could move either bar back.
  following_ = true;
  filter_.SetHSlidePosition(horizontalScrollBar()->value());
  filter_.SetVSlidePosition(verticalScrollBar()->value());
  following_ = false;
}

namespace {

void Forward(const std::function<void(int32_t, int32_t)>& handler, const QMouseEvent* event) {
  // Positions are rounded to whole pixels, and an unset handler drops the event.
  if (handler) handler(event->position().toPoint().x(), event->position().toPoint().y());
}

}  // namespace

void TPrintPreview::mousePressEvent(QMouseEvent* event) { Forward(filter_.OnMouseDown, event); }

void TPrintPreview::mouseMoveEvent(QMouseEvent* event) { Forward(filter_.OnMouseMove, event); }

void TPrintPreview::mouseReleaseEvent(QMouseEvent* event) {
  Forward(filter_.OnMouseUp, event);
  // OnClick follows OnMouseUp only when the button is released inside the viewport.
  if (viewport()->rect().contains(event->position().toPoint())) Forward(filter_.OnClick, event);
}

void TPrintPreview::mouseDoubleClickEvent(QMouseEvent* event) { Forward(filter_.OnDblClick, event); }

}  // namespace wendrel::app
