#pragma once
// The fixed values and texts that the toolkit chooses for itself, kept together.
#include "drawing/color/color.h"

namespace zt {

// What accentColor answers until a window sets the accent colour: the system's light
// button-face grey, so that text defaults stay dark on light.
constexpr RgbTriple defaultAccentColor{240, 240, 240};

} // namespace zt
