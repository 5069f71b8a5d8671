#pragma once
// The values that the GPU rendering chooses for itself and that more than one of its parts use.
#include "drawing/color/color.h"

namespace zt {

// What the scene view clears behind a transition: the page's surroundings show black wherever a
// transition leaves the area uncovered.
constexpr Color backdropClearColor = makeColor(0, 0, 0, 255);

} // namespace zt
