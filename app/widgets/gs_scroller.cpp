/*
 * Runs a strip of items that scrolls sideways on a timer. Each TScrollerItem holds either an image
 * or one or two lines of text and caches its width. Every setter drops that cache and reports to
 * the item's TScrollerCollection, which holds reports back between BeginUpdate and EndUpdate and
 * then calls its owner's ItemsChanged. The scroller passes the item widths to row_, moves row_ on
 * each timer tick, and asks it where each item sits and which item is under a point. With the
 * mouse, an item can be grabbed and the row dragged; a release can then change direction and
 * speed, or hand the clicked item's link to OnHyperlinkClick.
 */
#include "app/widgets/gs_scroller.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/store/ticker_lines.h"
#include "platform/text_kit.h"

namespace wendrel::app {

namespace {

// Margins are clamped to 0 to 8 pixels on each side.
constexpr int kMaxMargin = 8;

Qt::Alignment HorizontalFlag(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
    case TAlignment::taLeftJustify: break;
  }
  return Qt::AlignLeft;
}

}  // namespace

// ---- TScrollerItem

TScrollerItem::TScrollerItem(TScrollerCollection* collection) : collection_(collection) {}

// The cached width is dropped before the collection is told, so ItemsChanged reads fresh widths;
// OnChange runs last.
void TScrollerItem::Changed() {
  width_.reset();
  if (collection_) collection_->Changed();
  if (OnChange) OnChange(*this);
}

// A non-null bitmap switches the item to image mode; a null one leaves the mode as it was.
void TScrollerItem::SetBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  if (!bitmap_.isNull()) useTextImage_ = false;
  Changed();
}

// text1_ keeps the bytes as given; shown1_ is the UTF-8 decoded copy that is measured and painted.
void TScrollerItem::SetText1(const std::string& text) {
  text1_ = text;
  shown1_ = QString::fromStdString(text);
  Changed();
}

void TScrollerItem::SetText2(const std::string& text) {
  text2_ = text;
  shown2_ = QString::fromStdString(text);
  Changed();
}

// A link is not a visible change, so Changed() is not called and no new layout follows.
void TScrollerItem::SetHyperlink(const std::string& link) { hyperlink_ = link; }

void TScrollerItem::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Changed();
}

void TScrollerItem::SetUseTextImage(bool use) {
  useTextImage_ = use;
  Changed();
}

void TScrollerItem::SetMargin(int margin) {
  margin_ = std::clamp(margin, 0, kMaxMargin);
  Changed();
}

void TScrollerItem::SetBackground(const QColor& colour) {
  background_ = colour;
  Changed();
}

void TScrollerItem::SetFont(const QFont& font) {
  font_ = font;
  Changed();
}

void TScrollerItem::SetFontColor(const QColor& colour) {
  fontColor_ = colour;
  Changed();
}

// Copies the fields directly and reports a single change instead of one per setter.
void TScrollerItem::Assign(const TScrollerItem& source) {
  alignment_ = source.alignment_;
  background_ = source.background_;
  font_ = source.font_;
  fontColor_ = source.fontColor_;
  hyperlink_ = source.hyperlink_;
  bitmap_ = source.bitmap_;
  text1_ = source.text1_;
  text2_ = source.text2_;
  shown1_ = source.shown1_;
  shown2_ = source.shown2_;
  useTextImage_ = source.useTextImage_;
  Changed();
}

// Cached until the next Changed(). An image item is as wide as its bitmap. An empty text item
// takes its margin, or 1 pixel, so it still takes room. A text item is its wider line plus a
// margin on each side: lines of 90 and 120 pixels with margin 4 give 128. Every width is capped at
// kMaxScrollerItemWidth.
int TScrollerItem::Width() const {
  if (width_) return *width_;
  int width = 0;
  if (!useTextImage_) {
    width = bitmap_.width();
  } else if (shown1_.isEmpty() && shown2_.isEmpty()) {
    width = margin_ == 0 ? 1 : margin_;
  } else {
    QFontMetrics metrics(font_);
    int text = std::max(shown1_.isEmpty() ? 0 : metrics.horizontalAdvance(shown1_),
                        shown2_.isEmpty() ? 0 : metrics.horizontalAdvance(shown2_));
    width = text + 2 * margin_;
  }
  width_ = std::min(width, kMaxScrollerItemWidth);
  return *width_;
}

// Draws at x in strip coordinates, with the top at 0. An image item copies at most Width() by
// height pixels of its bitmap, without scaling. Two lines are drawn top-aligned, the second one
// font height lower; a single line is centred vertically.
void TScrollerItem::Paint(QPainter& painter, int x, int height) const {
  int width = Width();
  if (!useTextImage_) {
    painter.drawPixmap(x, 0, bitmap_, 0, 0, width, height);
    return;
  }
  painter.fillRect(x, 0, width, height, background_);
  if (shown1_.isEmpty() && shown2_.isEmpty()) return;
  painter.setFont(font_);
  painter.setPen(fontColor_);
  QRect text(x + margin_, 0, width - 2 * margin_, height);
  const Qt::Alignment horizontal = HorizontalFlag(alignment_);
  // The single-line flag keeps a long text from wrapping inside the item's rectangle.
  const auto lineFlags = [horizontal](Qt::AlignmentFlag vertical) {
    return static_cast<int>((horizontal | vertical).toInt()) | Qt::TextSingleLine;
  };
  if (!shown1_.isEmpty() && !shown2_.isEmpty()) {
    painter.drawText(text, lineFlags(Qt::AlignTop), shown1_);
    painter.drawText(text.translated(0, QFontMetrics(font_).height()), lineFlags(Qt::AlignTop), shown2_);
    return;
  }
  painter.drawText(text, lineFlags(Qt::AlignVCenter), shown1_.isEmpty() ? shown2_ : shown1_);
}

// ---- TScrollerCollection

TScrollerItem& TScrollerCollection::Add() {
  // Each item points back to this collection so its changes are reported. The unique_ptr keeps the
  // item's address fixed when the vector grows, so the returned reference stays valid until Clear.
  items_.push_back(std::make_unique<TScrollerItem>(this));
  Changed();
  return *items_.back();
}

void TScrollerCollection::Clear() {
  items_.clear();
  Changed();
}

void TScrollerCollection::Assign(const TScrollerCollection& source) {
  // Without this guard, items_.clear() would destroy the source's items before they were copied.
  if (&source == this) return;
  // Batching turns one report per Add and per item Assign into a single ItemsChanged at EndUpdate.
  BeginUpdate();
  items_.clear();
  for (const auto& item : source.items_) Add().Assign(*item);
  EndUpdate();
}

void TScrollerCollection::EndUpdate() {
  // Nested updates are counted, and only the outermost EndUpdate reports, and only if something
  // changed. An EndUpdate with no matching BeginUpdate does nothing.
  if (updating_ > 0 && --updating_ == 0 && changedWhileUpdating_) {
    changedWhileUpdating_ = false;
    Changed();
  }
}

void TScrollerCollection::Changed() {
  if (updating_ > 0) {
    changedWhileUpdating_ = true;
    return;
  }
  if (owner_) owner_->ItemsChanged();
}

// ---- TGsScroller

TGsScroller::TGsScroller(QWidget* parent) : QFrame(parent) {
  resize(240, 32);
  SetBorderStyle(TBorderStyle::bsSingle);
  setCursor(Qt::OpenHandCursor);
  // The timer only takes its interval here; it starts only through UpdateTimer.
  timer_.setInterval(PaceOf(speed_).intervalMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TGsScroller::~TGsScroller() = default;

void TGsScroller::SetActive(bool active) {
  active_ = active;
  UpdateTimer();
}

void TGsScroller::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  setFrameStyle(style == TBorderStyle::bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void TGsScroller::SetColor(const QColor& colour) {
  color_ = colour;
  update();
}

// The open hand, which marks items as grabbable, is shown only while opActiveMouse is set.
// Clearing the option removes only that cursor and leaves any other cursor alone.
void TGsScroller::SetOptions(TScrollerOptions options) {
  if (options == options_) return;
  options_ = options;
  if (options_ & opActiveMouse) {
    if (cursor().shape() != Qt::OpenHandCursor) setCursor(Qt::OpenHandCursor);
  } else if (cursor().shape() == Qt::OpenHandCursor) {
    unsetCursor();
  }
  update();
}

void TGsScroller::SetScrollSpeed(TScrollSpeed speed) {
  // Setting the interval restarts a running timer, so it is touched only when the speed changes.
  if (speed == speed_) return;
  speed_ = speed;
  timer_.setInterval(PaceOf(speed_).intervalMs);
}

// Rebuilds row_ from fresh widths. A grab on an item index that no longer exists is ended, so
// painting never reads a missing item.
void TGsScroller::ItemsChanged() {
  std::vector<int> widths;
  widths.reserve(static_cast<std::size_t>(items_.Count()));
  for (int i = 0; i < items_.Count(); ++i) widths.push_back(items_.Items(i).Width());
  row_.SetWidths(std::move(widths));
  if (dragging_ && grabIndex_ >= items_.Count()) EndGrab();
  UpdateTimer();
  if (!Ticking()) update();
}

void TGsScroller::UpdateTimer() {
  // The timer runs only while the scroller is active, visible, not empty and not held by a drag.
  // Starting it only when it is stopped avoids restarting a timer that is already running.
  bool run = active_ && isVisible() && items_.Count() > 0 && !dragging_;
  if (run && !timer_.isActive())
    timer_.start();
  else if (!run)
    timer_.stop();
}

// Each tick moves the row by the speed's step in the current direction, so the pace is the step
// over the interval.
void TGsScroller::Tick() {
  row_.Move(direction_, PaceOf(speed_).step);
  update();
}

// The frame is drawn last, over the items, and clipping to contentsRect keeps items that are only
// partly in view off it.
void TGsScroller::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect view = contentsRect();
  painter.fillRect(view, color_);
  if (items_.Count() > 0) {
    painter.save();
    painter.setClipRect(view);
    painter.translate(view.topLeft());
    for (const Placement& placed : row_.Layout(direction_, view.width()))
      items_.Items(placed.index).Paint(painter, placed.x, view.height());
    // A dotted rectangle around the grabbed item; the width - 1 and height - 1 keep it inside the
    // item.
    if (dragging_ && (options_ & opDrawFocus)) {
      int width = items_.Items(grabIndex_).Width();
      painter.setPen(QPen(palette().windowText().color(), 1, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(grabLeft_, 0, width - 1, view.height() - 1);
    }
    painter.restore();
  }
  drawFrame(&painter);
}

// Gives x relative to the content's left edge, in the same coordinates as row_ and grabLeft_.
int TGsScroller::ViewX(const QMouseEvent& event) const {
  return static_cast<int>(event.position().x()) - contentsRect().left();
}

// downX_ is kept for every left press, so a click can open a link even when grabbing is off. A
// grab needs opActiveMouse, an active scroller and an item under the pointer.
void TGsScroller::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || items_.Count() == 0) return;
  int x = ViewX(*event);
  downX_ = x;
  if (!(options_ & opActiveMouse) || !active_) return;
  std::optional<Placement> held = row_.ItemAt(x);
  if (!held) return;
  dragging_ = true;
  grabIndex_ = held->index;
  grabLeft_ = held->x;
  // The offset keeps the held point fixed inside the item: pressing at 50 on an item whose left
  // edge is at 30 gives 20, so the item follows the pointer without jumping.
  grabOffset_ = x - held->x;
  // dragging_ is now set, so this stops the timer while the item is held.
  UpdateTimer();
  setCursor(Qt::ClosedHandCursor);
  update();
}

void TGsScroller::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // The item's left edge follows the pointer, less the offset taken at the press.
  grabLeft_ = ViewX(*event) - grabOffset_;
  row_.Anchor(grabIndex_, grabLeft_, contentsRect().width());
  update();
}

// Also drops grabIndex_ so painting no longer outlines an item; it does not restart the timer.
void TGsScroller::EndGrab() {
  dragging_ = false;
  grabIndex_ = -1;
  setCursor((options_ & opActiveMouse) ? Qt::OpenHandCursor : Qt::ArrowCursor);
  update();
}

void TGsScroller::mouseReleaseEvent(QMouseEvent* event) {
  // A release with no recorded press is ignored, and the exchange uses each press only once.
  if (event->button() != Qt::LeftButton || items_.Count() == 0 || !downX_) return;
  int x = ViewX(*event);
  int downX = *std::exchange(downX_, std::nullopt);
  bool wasDragging = dragging_;
  // A link opens only when the release lands at the exact x of the press, so a drag of even one
  // pixel never opens it.
  if ((options_ & opExecuteHyperlinks) && x == downX) {
    std::optional<Placement> hit = row_.ItemAt(x);
    // Only web addresses and the reader's own pages reach the handler, and nothing here opens a link: an
    // "exec:" or "javascript:" link from a stranger's feed can never run anything.
    std::string link =
        hit ? TickerClickLink(platform::TrimControls(items_.Items(hit->index).Hyperlink()), OwnLinks) : std::string();
    if (!link.empty()) {
      bool execute = true;
      // If the handler leaves the link non-empty, the release carries on to the ordinary drag
      // handling below.
      if (OnHyperlinkClick) OnHyperlinkClick(*this, link, execute);
      if (platform::TrimControls(link).empty()) {
        // The handler took the click over: the row stays stopped, but it is no longer held.
        if (wasDragging) EndGrab();
        SetActive(false);
        return;
      }
    }
  }
  if (!wasDragging) return;
  EndGrab();
  // ReleaseAfterDrag judges from the press and release positions whether a new direction and speed
  // apply; without an answer the old ones stay. Scrolling resumes either way.
  if (std::optional<DragRelease> release = ReleaseAfterDrag(direction_, downX, x)) {
    direction_ = release->direction;
    SetScrollSpeed(release->speed);
  }
  SetActive(true);
}

// Showing and hiding start and stop the timer, because isVisible() is part of its run condition.
void TGsScroller::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  UpdateTimer();
}

void TGsScroller::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  UpdateTimer();
}

}  // namespace wendrel::app
