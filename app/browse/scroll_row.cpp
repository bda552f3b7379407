/*
 * Holds the scroll geometry of a repeating row. SetWidths fixes the widths and their sum, Move
 * shifts the edge that drives the current direction, and Layout brings that edge within one pass
 * before walking items until the view is covered, recording the other end. ItemAt and Anchor read
 * and reset the same first and offset state, and ReleaseAfterDrag with PaceOf turns a drag into a
 * direction and a timer pace.
 */
#include "app/browse/scroll_row.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace wendrel::app {

namespace {

constexpr std::array<ScrollPace, 5> kPaces = {{
    {110, 1},  // speed1_VerySlow
    {50, 1},   // speed2_Slow
    {50, 2},   // speed3_Normal
    {50, 3},   // speed4_Fast
    {50, 4},   // speed5_VeryFast
}};

// The fastest speed a drag of this length reaches; thresholds are the longest drag for each speed.
TScrollSpeed SpeedForDrag(int distance, bool alongDirection) {
  constexpr std::array<int, 4> kLongest = {50, 100, 150, 200};
  // Against the running direction only two thresholds count, so speed3_Normal is the most it
  // reaches. Along it, a 120-pixel drag passes 50 and 100 and also gets speed3_Normal.
  int reachable = alongDirection ? 4 : 2;
  int speed = 0;
  while (speed < reachable && distance > kLongest[static_cast<std::size_t>(speed)]) ++speed;
  return static_cast<TScrollSpeed>(speed);
}

}  // namespace

ScrollPace PaceOf(TScrollSpeed speed) { return kPaces[static_cast<std::size_t>(speed)]; }

std::optional<DragRelease> ReleaseAfterDrag(TScrollDirection current, int downX, int upX) {
  if (upX == downX) return std::nullopt;
  TScrollDirection moved = upX < downX ? TScrollDirection::sdRightLeft : TScrollDirection::sdLeftRight;
  int distance = std::abs(upX - downX);
  return DragRelease{moved, SpeedForDrag(distance, moved == current)};
}

void ScrollRow::SetWidths(std::vector<int> widths) {
  total_ = 0;
  for (int& width : widths) {
    // Clamping each width keeps the 64-bit total and every int width in range.
    width = std::clamp(width, 0, kMaxWidth);
    total_ += width;
  }
  widths_ = std::move(widths);
  Clamp();
}

void ScrollRow::Clamp() {
  if (widths_.empty()) {
    first_ = last_ = -1;
    return;
  }
  if (first_ < 0 || first_ >= count()) first_ = 0;
  if (last_ < 0 || last_ >= count()) last_ = count() - 1;
}

void ScrollRow::NormaliseFirst() {
  // A whole pass brings the same item back to the same place, so only the rest of a pass matters.
  offset_ %= total_;
  // C++ % keeps the dividend's sign, so offset_ lands in (-total_, 0]. With widths {30, 40} and
  // offset -100 it becomes -30; item 0 then ends at 0 and is skipped, leaving item 1 first at
  // offset 0.
  if (offset_ > 0) offset_ -= total_;
  while (offset_ + widths_[static_cast<std::size_t>(first_)] <= 0) {
    offset_ += widths_[static_cast<std::size_t>(first_)];
    first_ = Next(first_);
  }
}

void ScrollRow::NormaliseLast(int viewWidth) {
  if (rightEdge_ < viewWidth) rightEdge_ = viewWidth;
  // Excess beyond the view is cut to less than one pass: view 100, edge 250 and total 70 give 110.
  rightEdge_ = viewWidth + (rightEdge_ - viewWidth) % total_;
  while (rightEdge_ - widths_[static_cast<std::size_t>(last_)] >= viewWidth) {
    rightEdge_ -= widths_[static_cast<std::size_t>(last_)];
    last_ = Previous(last_);
  }
}

std::vector<Placement> ScrollRow::LayoutRightward(int viewWidth) {
  std::vector<Placement> placed;
  // 64-bit, so summing many wide items cannot overflow; the item that reaches the view's right
  // side and its edge become last_ and rightEdge_.
  std::int64_t x = offset_;
  for (int i = first_;; i = Next(i)) {
    int width = widths_[static_cast<std::size_t>(i)];
    placed.push_back({i, static_cast<int>(x), width});
    x += width;
    if (x >= viewWidth) {
      last_ = i;
      rightEdge_ = x;
      return placed;
    }
  }
}

std::vector<Placement> ScrollRow::LayoutLeftward() {
  std::vector<Placement> placed;
  std::int64_t x = rightEdge_;
  for (int i = last_;; i = Previous(i)) {
    int width = widths_[static_cast<std::size_t>(i)];
    x -= width;
    placed.push_back({i, static_cast<int>(x), width});
    if (x <= 0) {
      first_ = i;
      offset_ = x;
      // The items were collected right to left; reversing returns them left to right, as the
      // rightward layout gives them.
      std::reverse(placed.begin(), placed.end());
      return placed;
    }
  }
}

std::vector<Placement> ScrollRow::Layout(TScrollDirection direction, int viewWidth) {
  // Without any width no pass would ever cover the view.
  if (total_ == 0) return {};
  if (direction == TScrollDirection::sdRightLeft) {
    NormaliseFirst();
    return LayoutRightward(viewWidth);
  }
  NormaliseLast(viewWidth);
  return LayoutLeftward();
}

void ScrollRow::Move(TScrollDirection direction, int step) {
  if (direction == TScrollDirection::sdRightLeft)
    offset_ -= step;
  else
    rightEdge_ += step;
}

std::optional<Placement> ScrollRow::ItemAt(int x) const {
  if (total_ == 0) return std::nullopt;
  // Where x falls within one pass of the row that starts at the first item; the row repeats.
  std::int64_t along = (x - offset_) % total_;
  // With widths {30, 40}, first 0, offset -10 and x 25, along is 35, so item 1 is found with its
  // left edge at 20.
  if (along < 0) along += total_;
  std::int64_t start = 0;
  for (int i = first_, seen = 0; seen < count(); i = Next(i), ++seen) {
    int width = widths_[static_cast<std::size_t>(i)];
    if (along < start + width) return Placement{i, static_cast<int>(x - (along - start)), width};
    start += width;
  }
  return std::nullopt;
}

void ScrollRow::Anchor(int index, int left, int viewWidth) {
  if (total_ == 0 || index < 0 || index >= count()) return;
  first_ = index;
  offset_ = left;
  NormaliseFirst();
  // Run only to set last_ and rightEdge_ from the new first item.
  LayoutRightward(viewWidth);
}

}  // namespace wendrel::app
