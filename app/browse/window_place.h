#pragma once

#include <vector>

namespace wendrel::app {

// A window's place or a screen's available area, in desktop pixels.
struct PlaceRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  friend bool operator==(const PlaceRect&, const PlaceRect&) = default;
};

// Where the ticker goes so that the user can reach it: a place that the screens' available areas
// cover completely stays as it is; any other place is moved (and narrowed or lowered where it is
// larger) onto the screen it overlaps most, or onto the first screen when it overlaps none. The first
// screen is the primary one. Without screens the place stays.
PlaceRect FitTickerPlace(const PlaceRect& place, const std::vector<PlaceRect>& screens);

// The strip above a window's client area that its title bar takes; before the window shows, its frame
// is not known, so this height stands for it.
inline constexpr int kTitleBarHeight = 24;
// A piece of the title bar this wide and this high on one screen is enough for the pointer to take it.
inline constexpr int kTitleGrip = 16;

// Where the main window opens, given the client area it had at exit (place.top 0: none remembered).
// A place with top 0, or one whose title bar would lie off every screen's available area, is centred
// on the first (primary) screen, made smaller where it is larger than that screen; any other place
// stays. Without screens the place stays.
PlaceRect FitFormPlace(const PlaceRect& place, const std::vector<PlaceRect>& screens);

}  // namespace wendrel::app
