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

}  // namespace wendrel::app
