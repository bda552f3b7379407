/*
 * Lists each screen's available geometry as a PlaceRect, primary screen first and the rest in the
 * toolkit's order. Without a primary screen only the others are listed.
 */
#include "app/ui/available_screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace wendrel::app {

namespace {

PlaceRect RectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

std::vector<PlaceRect> AvailableScreens() {
  std::vector<PlaceRect> screens;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens.push_back(RectOf(primary->availableGeometry()));
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != primary) screens.push_back(RectOf(screen->availableGeometry()));
  return screens;
}

}  // namespace wendrel::app
