/*
 * Table tests for the two placement functions: each case passes a remembered rectangle and the
 * current screens' available areas to FitTickerPlace or FitFormPlace and compares the result with
 * an expected rectangle. In the ticker cases, a place the screens already show is kept, and any
 * other place is shifted and clipped into the screen it overlaps most. In the form cases, a window
 * whose title bar cannot be reached is centred. With no screens, both functions return the place
 * unchanged.
 */
#include "app/browse/window_place.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wendrel::app {

// Lets gtest print a PlaceRect in failure messages as width x height + left + top, for example
// 870x20+211+700, whereas the braced initialisers in the cases give left, top, width, height.
void PrintTo(const PlaceRect& r, std::ostream* out) {
  *out << r.width << "x" << r.height << "+" << r.left << "+" << r.top;
}

namespace {

TEST(FitTickerPlace, MovesUnreachablePlacesOntoAScreenAndKeepsVisibleOnes) {
  const PlaceRect laptop{0, 0, 1366, 738};  // available area above a 30-px panel
  const PlaceRect rightMonitor{1366, 0, 1920, 1050};
  const PlaceRect small{0, 0, 1024, 738};  // 768 px high, panel below
  struct Case {
    const char* what;
    PlaceRect place;
    std::vector<PlaceRect> screens;
    PlaceRect expected;
  } cases[] = {
      {"fully visible place stays", {211, 700, 870, 20}, {laptop}, {211, 700, 870, 20}},
      {"place spanning two screens stays", {1000, 100, 1000, 20}, {laptop, rightMonitor}, {1000, 100, 1000, 20}},
      {"monitor that is gone", {2000, 500, 870, 20}, {laptop}, {496, 500, 870, 20}},
      {"far away on no screen goes to the first", {-5000, -5000, 870, 20}, {laptop, rightMonitor}, {0, 0, 870, 20}},
      {"designed top below a 768-px screen", {211, 809, 870, 20}, {small}, {154, 718, 870, 20}},
      {"wider than the screen", {0, 718, 1920, 20}, {small}, {0, 718, 1024, 20}},
      {"partly off the right screen moves within it",
       {3000, 1040, 870, 20},
       {laptop, rightMonitor},
       {2416, 1030, 870, 20}},
      {"partly in the gap below the shorter screen goes to the one it overlaps most",
       {1000, 730, 870, 20},
       {laptop, rightMonitor},
       {1366, 730, 870, 20}},
      {"no screens known", {9000, 9000, 870, 20}, {}, {9000, 9000, 870, 20}},
  };
  // Worked gap case: the place spans 1000..1870 by 730..750. It overlaps the laptop by 366 x 8
  // pixels and the right monitor by 504 x 20, so it moves onto the right monitor and its left edge
  // is pulled to 1366. In the gone-monitor case the left becomes 1366 - 870 = 496, so the right
  // edge meets the laptop's right edge.
  for (const Case& c : cases) EXPECT_EQ(FitTickerPlace(c.place, c.screens), c.expected) << c.what;
}

TEST(FitFormPlace, CentresAPlaceWhoseTitleBarNoScreenShowsAndKeepsReachableOnes) {
  const PlaceRect laptop{0, 0, 1366, 738};
  const PlaceRect rightMonitor{1366, 0, 1920, 1050};
  const PlaceRect leftMonitor{-1280, 0, 1280, 1000};
  const PlaceRect belowTopPanel{0, 30, 1920, 1050};
  // Horizontally this is the laptop's centre for an 800-px-wide window: (1366 - 800) / 2 = 283.
  const PlaceRect laptopCentre{283, 81, 800, 600};
  struct Case {
    const char* what;
    PlaceRect place;
    std::vector<PlaceRect> screens;
    PlaceRect expected;
  } cases[] = {
      {"remembered place stays", {120, 140, 700, 500}, {laptop}, {120, 140, 700, 500}},
      {"top 0 is centred", {0, 0, 800, 600}, {laptop}, laptopCentre},
      {"title bar above the screen", {100, -40, 800, 600}, {laptop}, laptopCentre},
      {"two thirds of the title bar can be taken", {100, 16, 800, 600}, {laptop}, {100, 16, 800, 600}},
      {"title bar under a top panel", {100, 40, 800, 600}, {belowTopPanel}, {560, 267, 800, 600}},
      {"on the second monitor stays", {2000, 100, 800, 600}, {laptop, rightMonitor}, {2000, 100, 800, 600}},
      {"on a monitor left of the primary stays", {-1200, 100, 800, 600}, {laptop, leftMonitor}, {-1200, 100, 800, 600}},
      {"monitor that is gone", {2000, 100, 800, 600}, {laptop}, laptopCentre},
      {"only a corner of the title bar on the screen", {1360, 300, 800, 600}, {laptop}, laptopCentre},
      {"larger than the screen is made smaller", {-3000, 50, 2560, 1440}, {laptop}, {0, 24, 1366, 714}},
      {"no screens known", {0, 0, 800, 600}, {}, {0, 0, 800, 600}},
  };
  // In the oversized case the width is cut to the laptop's 1366 and the height to 738 - 24 = 714,
  // so the window ends at the screen's bottom edge.
  for (const Case& c : cases) EXPECT_EQ(FitFormPlace(c.place, c.screens), c.expected) << c.what;
}

}  // namespace
}  // namespace wendrel::app
