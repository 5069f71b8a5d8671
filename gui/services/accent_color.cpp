/*
 * Keeps one colour beside a flag, so that setting a colour equal to the default still makes
 * accentColor answer true.
 */
#include "gui/services/accent_color.h"

#include "gui/gui_constants.h"

namespace zt {

namespace {

RgbTriple storedAccent;
bool accentSet = false;

} // namespace

bool accentColor(RgbTriple& out) {
    out = accentSet ? storedAccent : defaultAccentColor;
    return accentSet;
}

void setAccentColor(RgbTriple color) {
    storedAccent = color;
    accentSet = true;
}

void clearAccentColor() {
    storedAccent = {};
    accentSet = false;
}

} // namespace zt
