#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace wendrel::app {

enum class TScrollDirection { sdRightLeft, sdLeftRight };

enum class TScrollSpeed { speed1_VerySlow, speed2_Slow, speed3_Normal, speed4_Fast, speed5_VeryFast };

// The timer interval and the pixels moved per tick of each speed.
struct ScrollPace {
  int intervalMs;
  int step;
};
ScrollPace PaceOf(TScrollSpeed speed);

// Where the row goes after the user let go of it: a drag of d pixels aims it the way the pointer
// moved, faster the longer the drag (a drag against the running direction tops out at normal speed).
struct DragRelease {
  TScrollDirection direction;
  TScrollSpeed speed;
};
// None when the pointer came back to where it was pressed.
std::optional<DragRelease> ReleaseAfterDrag(TScrollDirection current, int downX, int upX);

// One item as a paint places it: its index and the x of its left edge.
struct Placement {
  int index;
  int x;
  int width;
};

// The geometry of a cyclic row of items of known widths scrolling through a view: which item is
// first and last in view and where their edges are. Knows nothing of drawing; the control that owns
// it measures the items and paints the placements.
class ScrollRow {
 public:
  // No item is wider than this; a wider one is taken at this width.
  static constexpr int kMaxWidth = 1 << 20;

  // New item widths (any item added, removed or re-measured). Indices are brought back into range at
  // once, so a click before the next paint never reads past the items.
  void SetWidths(std::vector<int> widths);
  const std::vector<int>& widths() const { return widths_; }
  int count() const { return static_cast<int>(widths_.size()); }

  // The items in view for a view of viewWidth pixels, left to right, repeating the row when it is
  // shorter than the view. Right to left the first item and its left edge drive the layout, left to
  // right the last item and its right edge; the other end is updated from what was laid out.
  std::vector<Placement> Layout(TScrollDirection direction, int viewWidth);

  // One tick: the row moves step pixels in the direction.
  void Move(TScrollDirection direction, int step);

  // The item drawn at x, found in at most one pass over the row.
  std::optional<Placement> ItemAt(int x) const;

  // Puts the item index with its left edge at left (the user holds it there); the ends follow.
  void Anchor(int index, int left, int viewWidth);

  std::int64_t offset() const { return offset_; }
  std::int64_t rightEdge() const { return rightEdge_; }
  int firstIndex() const { return first_; }
  int lastIndex() const { return last_; }

 private:
  int Next(int index) const { return index + 1 < count() ? index + 1 : 0; }
  int Previous(int index) const { return index > 0 ? index - 1 : count() - 1; }
  void Clamp();
  // Bring the driving edge within one pass of the view and move past items wholly outside it.
  void NormaliseFirst();
  void NormaliseLast(int viewWidth);
  std::vector<Placement> LayoutRightward(int viewWidth);
  std::vector<Placement> LayoutLeftward();

  std::vector<int> widths_;
  std::int64_t total_ = 0;      // one pass over the row, in pixels
  std::int64_t offset_ = 0;     // left edge of the first item in view, <= 0
  std::int64_t rightEdge_ = 0;  // right edge of the last item in view, >= the view's width
  int first_ = -1;
  int last_ = -1;
};

}  // namespace wendrel::app
