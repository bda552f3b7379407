/*
 * Checks ScrollRow, which lays a row of item widths across a view, repeating the row when it is
 * shorter than the view. Layout gives each drawn item as a Placement of index and left x. Move
 * shifts the row by a number of pixels per tick, and Anchor pins one item at an x. Tests also
 * cover the tracked first index, last index and offset, and ItemAt as a hit test at an x. PaceOf
 * and ReleaseAfterDrag turn a speed into a timer interval and step, and a drag into a new
 * direction and speed.
 */
#include "app/browse/scroll_row.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::app {
namespace {

// Writes each placement as "index@x " so that a whole layout compares as one string.
std::string Indices(const std::vector<Placement>& placed) {
  std::string text;
  for (const Placement& p : placed) text += std::to_string(p.index) + "@" + std::to_string(p.x) + " ";
  return text;
}

TEST(ScrollRow, RightToLeftSkipsItemsThatLeftAndRepeatsAShortRow) {
  ScrollRow row;
  row.SetWidths({30, 20});
  // The two widths add up to 50, so the row repeats to fill the view of 100. The last item drawn
  // is 1, ending exactly at 100.
  EXPECT_EQ(Indices(row.Layout(TScrollDirection::sdRightLeft, 100)), "0@0 1@30 0@50 1@80 ");
  EXPECT_EQ(row.lastIndex(), 1);
  EXPECT_EQ(row.rightEdge(), 100);
  // Sixteen moves of 2 add up to 32 px to the left. Item 0 then covers -32 to -2 and is skipped,
  // so the row starts with item 1 at 30 - 32 = -2.
  for (int tick = 0; tick < 16; ++tick) row.Move(TScrollDirection::sdRightLeft, 2);
  EXPECT_EQ(Indices(row.Layout(TScrollDirection::sdRightLeft, 100)), "1@-2 0@18 1@48 0@68 1@98 ");
  EXPECT_EQ(row.firstIndex(), 1);
  EXPECT_EQ(row.offset(), -2);
}

TEST(ScrollRow, LeftToRightIsDrivenByTheLastItemAndWraps) {
  ScrollRow row;
  row.SetWidths({30, 20, 60});
  // The widths add up to 110, more than the view, so one pass fills it and item 2 runs past the
  // right edge.
  EXPECT_EQ(Indices(row.Layout(TScrollDirection::sdRightLeft, 100)), "0@0 1@30 2@50 ");
  // After 5 px to the right, item 0 stands at 5, and the last item, 60 wide, wraps in before it at
  // 5 - 60 = -55.
  row.Move(TScrollDirection::sdLeftRight, 5);
  EXPECT_EQ(Indices(row.Layout(TScrollDirection::sdLeftRight, 100)), "2@-55 0@5 1@35 2@55 ");
  EXPECT_EQ(row.firstIndex(), 2);
  EXPECT_EQ(row.offset(), -55);
  for (int tick = 0; tick < 12; ++tick) row.Move(TScrollDirection::sdLeftRight, 4);
  // 48 px further: item 2 at the right has left the view, item 1 ends the row.
  EXPECT_EQ(Indices(row.Layout(TScrollDirection::sdLeftRight, 100)), "2@-7 0@53 1@83 ");
  EXPECT_EQ(row.lastIndex(), 1);
}

TEST(ScrollRow, ShrunkItemsKeepIndicesInRangeBeforeTheNextLayout) {
  ScrollRow row;
  row.SetWidths({40, 40, 40, 40, 40});
  // Item 4 is pinned at -10, followed by 0 at 30 and 1 at 70, which ends at 110 beyond the view of
  // 100. So first is 4 and last is 1.
  row.Anchor(4, -10, 100);
  EXPECT_EQ(row.firstIndex(), 4);
  EXPECT_EQ(row.lastIndex(), 1);
  // The first index 4 no longer exists and falls back to 0, while 1 is still valid and stays.
  row.SetWidths({40, 40});
  EXPECT_EQ(row.firstIndex(), 0);
  EXPECT_EQ(row.lastIndex(), 1);
  ASSERT_TRUE(row.ItemAt(50));
  // With no items the first index is -1, and both the hit test and the layout find nothing.
  row.SetWidths({});
  EXPECT_EQ(row.firstIndex(), -1);
  EXPECT_FALSE(row.ItemAt(50));
  EXPECT_TRUE(row.Layout(TScrollDirection::sdRightLeft, 100).empty());
}

TEST(ScrollRow, ItemsWithoutWidthAreNeverHitOrLaidOut) {
  ScrollRow row;
  // A row whose total width is zero is never hit and gives an empty layout, which also avoids
  // looping for ever.
  row.SetWidths({0, 0, 0});
  EXPECT_FALSE(row.ItemAt(10));
  EXPECT_TRUE(row.Layout(TScrollDirection::sdLeftRight, 100).empty());
  row.SetWidths({0, 25, 0});
  // Only item 1 takes room. The zero-width items 2 and 0 are still listed at 25, between the two
  // copies of item 1.
  EXPECT_EQ(Indices(row.Layout(TScrollDirection::sdRightLeft, 50)), "1@0 2@25 0@25 1@25 ");
}

TEST(ScrollRow, HitTestFindsTheItemDrawnAtXInOnePass) {
  ScrollRow row;
  row.SetWidths({30, 20});
  // Item 1 is pinned at -5. The pattern of 50 px then repeats in both directions: x 999 falls in
  // item 1 at -5 + 20 * 50 = 995, and x -6 falls in item 0 at -35.
  row.Anchor(1, -5, 1000);
  struct Case {
    int x, index, left;
  };
  for (Case c : {Case{0, 1, -5}, Case{14, 1, -5}, Case{15, 0, 15}, Case{44, 0, 15}, Case{45, 1, 45}, Case{999, 1, 995},
                 Case{-5, 1, -5}, Case{-6, 0, -35}}) {
    std::optional<Placement> hit = row.ItemAt(c.x);
    ASSERT_TRUE(hit) << "x " << c.x;
    EXPECT_EQ(hit->index, c.index) << "x " << c.x;
    EXPECT_EQ(hit->x, c.left) << "x " << c.x;
  }
}

TEST(ScrollRow, AnchorHoldsTheItemWhereverThePointerIs) {
  ScrollRow row;
  row.SetWidths({30, 20});
  // Item 0 is held at 70, so the row is filled leftwards from it: 1 at 50, 0 at 20, and 1 at 0.
  row.Anchor(0, 70, 100);  // items to the left of the held one fill the view
  EXPECT_EQ(Indices(row.Layout(TScrollDirection::sdRightLeft, 100)), "1@0 0@20 1@50 0@70 ");
  // -100045 is reduced by the row's period of 50 to 5, which puts item 1 at 5 and item 0 before it
  // at -25.
  row.Anchor(1, -100045, 100);  // far off to the left: one pass of the row is what counts
  EXPECT_EQ(Indices(row.Layout(TScrollDirection::sdRightLeft, 100)), "0@-25 1@5 0@25 1@55 0@75 ");
}

TEST(ScrollRow, PaceOfEachSpeed) {
  struct Case {
    TScrollSpeed speed;
    int interval, step;
  };
  // Only the slowest speed uses a longer interval of 110 ms. Every other speed ticks each 50 ms
  // and differs only in its step, from 1 to 4 px.
  for (Case c : {Case{TScrollSpeed::speed1_VerySlow, 110, 1}, Case{TScrollSpeed::speed2_Slow, 50, 1},
                 Case{TScrollSpeed::speed3_Normal, 50, 2}, Case{TScrollSpeed::speed4_Fast, 50, 3},
                 Case{TScrollSpeed::speed5_VeryFast, 50, 4}}) {
    EXPECT_EQ(PaceOf(c.speed).intervalMs, c.interval);
    EXPECT_EQ(PaceOf(c.speed).step, c.step);
  }
}

TEST(ScrollRow, ReleaseBoundariesAlongAndAgainstTheDirection) {
  using enum TScrollSpeed;
  constexpr auto kLeft = TScrollDirection::sdRightLeft;
  constexpr auto kRight = TScrollDirection::sdLeftRight;
  struct Case {
    TScrollDirection current;
    int moved;  // pointer movement, negative to the left
    TScrollDirection direction;
    TScrollSpeed speed;
  };
  // Along the current direction, a drag of up to 100 px gives at most slow, up to 150 px normal,
  // up to 200 px fast, and 5000 px very fast. Against it, 51 px gives slow, while 101 px and even
  // 5000 px give normal.
  for (Case c : {Case{kLeft, -1, kLeft, speed1_VerySlow}, Case{kLeft, -100, kLeft, speed2_Slow},
                 Case{kLeft, -101, kLeft, speed3_Normal}, Case{kLeft, -150, kLeft, speed3_Normal},
                 Case{kLeft, -151, kLeft, speed4_Fast}, Case{kLeft, -200, kLeft, speed4_Fast},
                 Case{kRight, 5000, kRight, speed5_VeryFast}, Case{kLeft, 51, kRight, speed2_Slow},
                 Case{kLeft, 101, kRight, speed3_Normal}, Case{kRight, -5000, kLeft, speed3_Normal}}) {
    std::optional<DragRelease> release = ReleaseAfterDrag(c.current, 500, 500 + c.moved);
    ASSERT_TRUE(release) << c.moved;
    EXPECT_EQ(release->direction, c.direction) << c.moved;
    EXPECT_EQ(release->speed, c.speed) << c.moved;
  }
  // A drag that ends where it began changes nothing, so no release is returned.
  EXPECT_FALSE(ReleaseAfterDrag(kLeft, 500, 500));
}

}  // namespace
}  // namespace wendrel::app
