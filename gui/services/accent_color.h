#pragma once
// The process-wide accent colour: the background colour of the form windows, which the window
// backend paints behind them and from whose darkness the painter picks its default text colours.
// Main thread only.
#include "drawing/color/color.h"

namespace zt {

// The colour set with setAccentColor and true; before that, the toolkit's default colour and false.
bool accentColor(RgbTriple& out);
void setAccentColor(RgbTriple color);
// Forgets the set colour, so that accentColor answers the default again (tests start from there).
void clearAccentColor();

} // namespace zt
