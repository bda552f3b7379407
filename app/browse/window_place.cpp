#include "app/browse/window_place.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace wendrel::app {

namespace {

std::int64_t OverlapArea(const PlaceRect& a, const PlaceRect& b) {
  std::int64_t width = std::max(0, std::min(a.right(), b.right()) - std::max(a.left, b.left));
  std::int64_t height = std::max(0, std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top));
  return width * height;
}

bool Contains(const PlaceRect& outer, int x, int y) {
  return x >= outer.left && x < outer.right() && y >= outer.top && y < outer.bottom();
}

// True when every pixel of place lies on some screen. The screens' edges cut the place into cells
// that each lie wholly on a screen or wholly off all of them, so one corner per cell decides.
bool FullyVisible(const PlaceRect& place, const std::vector<PlaceRect>& screens) {
  if (place.width <= 0 || place.height <= 0) return false;
  std::set<int> xs = {place.left}, ys = {place.top};
  for (const PlaceRect& screen : screens) {
    for (int x : {screen.left, screen.right()})
      if (x > place.left && x < place.right()) xs.insert(x);
    for (int y : {screen.top, screen.bottom()})
      if (y > place.top && y < place.bottom()) ys.insert(y);
  }
  for (int x : xs)
    for (int y : ys)
      if (std::none_of(screens.begin(), screens.end(), [&](const PlaceRect& s) { return Contains(s, x, y); }))
        return false;
  return true;
}

// True when a kTitleGrip square of the title bar (all of it, where it is smaller) lies on one screen.
bool TitleBarReachable(const PlaceRect& place, const std::vector<PlaceRect>& screens) {
  const PlaceRect titleBar{place.left, place.top - kTitleBarHeight, place.width, kTitleBarHeight};
  const int gripWidth = std::min(kTitleGrip, titleBar.width);
  if (gripWidth <= 0) return false;
  return std::any_of(screens.begin(), screens.end(), [&](const PlaceRect& screen) {
    const int width = std::min(titleBar.right(), screen.right()) - std::max(titleBar.left, screen.left);
    const int height = std::min(titleBar.bottom(), screen.bottom()) - std::max(titleBar.top, screen.top);
    return width >= gripWidth && height >= kTitleGrip;
  });
}

}  // namespace

PlaceRect FitFormPlace(const PlaceRect& place, const std::vector<PlaceRect>& screens) {
  if (screens.empty() || (place.top != 0 && TitleBarReachable(place, screens))) return place;
  const PlaceRect& screen = screens.front();
  PlaceRect centred;
  centred.width = std::clamp(place.width, 1, std::max(1, screen.width));
  centred.height = std::clamp(place.height, 1, std::max(1, screen.height - kTitleBarHeight));
  centred.left = screen.left + (screen.width - centred.width) / 2;
  // The window with its title bar is centred, so the title bar is on the screen too.
  centred.top = screen.top + kTitleBarHeight + (screen.height - kTitleBarHeight - centred.height) / 2;
  return centred;
}

PlaceRect FitTickerPlace(const PlaceRect& place, const std::vector<PlaceRect>& screens) {
  if (screens.empty() || FullyVisible(place, screens)) return place;
  const PlaceRect* target = &screens.front();
  std::int64_t best = 0;
  for (const PlaceRect& screen : screens) {
    std::int64_t overlap = OverlapArea(place, screen);
    if (overlap > best) {
      best = overlap;
      target = &screen;
    }
  }
  PlaceRect fitted = place;
  fitted.width = std::clamp(place.width, 1, std::max(1, target->width));
  fitted.height = std::clamp(place.height, 1, std::max(1, target->height));
  fitted.left = std::clamp(place.left, target->left, target->right() - fitted.width);
  fitted.top = std::clamp(place.top, target->top, target->bottom() - fitted.height);
  return fitted;
}

}  // namespace wendrel::app
