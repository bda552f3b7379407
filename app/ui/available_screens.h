#pragma once

#include <vector>

#include "app/browse/window_place.h"

namespace wendrel::app {

// The screens' available areas (without panels and docks), the primary one first.
std::vector<PlaceRect> AvailableScreens();

}  // namespace wendrel::app
