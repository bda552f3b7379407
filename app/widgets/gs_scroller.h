#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/scroll_row.h"

class QPainter;

namespace wendrel::app {

class TGsScroller;
class TScrollerCollection;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TBorderStyle { bsNone, bsSingle };

// What the mouse may do with the row; combined as a set.
enum TScrollerOption : unsigned {
  opActiveMouse = 1,        // grab, drag and re-aim the row; hand cursor
  opDirectDraw = 2,         // kept for callers; painting is always flicker-free
  opDrawFocus = 4,          // a focus rectangle around the grabbed item
  opExecuteHyperlinks = 8,  // a click hands the item's web link to OnHyperlinkClick
};
using TScrollerOptions = unsigned;

// No item is wider than this: a headline of any length still gives a row that fits the toolkit's
// coordinates and a paint that draws a handful of items.
inline constexpr int kMaxScrollerItemWidth = 16384;

// One picture of the row: one or two lines of text drawn on a background, or a bitmap. A text item is
// measured (not pre-rendered) whenever its text, font or margin changes and drawn when in view.
class TScrollerItem {
 public:
  explicit TScrollerItem(TScrollerCollection* collection);

  const QPixmap& Bitmap() const { return bitmap_; }
  // A bitmap that is not empty switches the text off.
  void SetBitmap(const QPixmap& bitmap);
  const std::string& Text1() const { return text1_; }
  void SetText1(const std::string& text);
  const std::string& Text2() const { return text2_; }
  void SetText2(const std::string& text);
  const std::string& Hyperlink() const { return hyperlink_; }
  void SetHyperlink(const std::string& link);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool UseTextImage() const { return useTextImage_; }
  void SetUseTextImage(bool use);
  int Margin() const { return margin_; }
  // Blank pixels left and right of the text; more than 8 is taken as 8.
  void SetMargin(int margin);
  const QColor& Background() const { return background_; }
  void SetBackground(const QColor& colour);
  const QFont& Font() const { return font_; }
  void SetFont(const QFont& font);
  const QColor& FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& colour);

  // Copies the picture, texts, link, alignment, colours and font of another item; the margin stays.
  void Assign(const TScrollerItem& source);

  // The item's width in the row, at most kMaxScrollerItemWidth.
  int Width() const;
  // Draws the item with its left edge at x over the full height.
  void Paint(QPainter& painter, int x, int height) const;

  std::function<void(TScrollerItem&)> OnChange;

 private:
  void Changed();

  TScrollerCollection* collection_;
  QPixmap bitmap_;
  std::string text1_, text2_, hyperlink_;
  QString shown1_, shown2_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool useTextImage_ = true;
  int margin_ = 4;
  QColor background_ = Qt::black;
  QFont font_{QStringLiteral("MS Sans Serif"), 8};
  QColor fontColor_ = Qt::white;
  mutable std::optional<int> width_;  // measured on demand, forgotten on every change
};

// The row's items. Between BeginUpdate and EndUpdate the scroller hears of no change; EndUpdate
// re-measures the row once.
class TScrollerCollection {
 public:
  explicit TScrollerCollection(TGsScroller* owner) : owner_(owner) {}
  TScrollerCollection(const TScrollerCollection&) = delete;
  TScrollerCollection& operator=(const TScrollerCollection&) = delete;

  TScrollerItem& Add();
  TScrollerItem& Items(int index) { return *items_.at(static_cast<std::size_t>(index)); }
  const TScrollerItem& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear();
  void Assign(const TScrollerCollection& source);
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  TGsScroller* Owner() const { return owner_; }

  // An item or the list changed: the scroller re-measures, unless an update is open.
  void Changed();

 private:
  TGsScroller* owner_;
  std::vector<std::unique_ptr<TScrollerItem>> items_;
  int updating_ = 0;
  bool changedWhileUpdating_ = false;
};

// A control that scrolls a cyclic row of items horizontally. The user may grab the row, drag it and
// let go: the drag aims and speeds it. A click on an item hands its link to OnHyperlinkClick when it
// is an http(s) address or one of OwnLinks; the control itself never opens or runs a link.
class TGsScroller : public QFrame {
 public:
  using THyperlinkClick = std::function<void(TGsScroller& sender, std::string& hyperlink, bool& execute)>;

  explicit TGsScroller(QWidget* parent = nullptr);
  ~TGsScroller() override;

  // The row scrolls while Active; the timer itself runs only while the control is also visible,
  // holds items and is not held by the mouse.
  bool Active() const { return active_; }
  void SetActive(bool active);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  const QColor& Color() const { return color_; }
  void SetColor(const QColor& colour);
  TScrollDirection Direction() const { return direction_; }
  void SetDirection(TScrollDirection direction) { direction_ = direction; }
  TScrollerCollection& Items() { return items_; }
  const TScrollerCollection& Items() const { return items_; }
  void SetItems(const TScrollerCollection& items) { items_.Assign(items); }
  TScrollerOptions Options() const { return options_; }
  void SetOptions(TScrollerOptions options);
  TScrollSpeed ScrollSpeed() const { return speed_; }
  void SetScrollSpeed(TScrollSpeed speed);

  THyperlinkClick OnHyperlinkClick;
  // The reader's own pages its own items link to, handed on as they are (TickerClickLink).
  std::vector<std::string> OwnLinks;

  // One timer tick: the row moves one step of the current speed and is repainted.
  void Tick();

  // Whether the scroll timer runs, and its interval.
  bool Ticking() const { return timer_.isActive(); }
  int TimerInterval() const { return timer_.interval(); }

  // The items were added, removed or changed: the row is re-measured and the indices kept in range.
  void ItemsChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void UpdateTimer();
  int ViewX(const QMouseEvent& event) const;
  void EndGrab();

  TScrollerCollection items_{this};
  QTimer timer_;
  ScrollRow row_;
  bool active_ = false;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  QColor color_ = Qt::black;
  TScrollDirection direction_ = TScrollDirection::sdRightLeft;
  TScrollSpeed speed_ = TScrollSpeed::speed3_Normal;
  TScrollerOptions options_ = opActiveMouse | opDrawFocus;
  // The grab: where the left button went down, the item held and where the pointer holds it.
  std::optional<int> downX_;
  bool dragging_ = false;
  int grabIndex_ = -1;
  int grabLeft_ = 0;
  int grabOffset_ = 0;
};

}  // namespace wendrel::app
