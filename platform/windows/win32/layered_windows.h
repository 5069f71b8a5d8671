#pragma once
// What a backend window shows beyond its painting: a layered image with per-pixel alpha, and the
// dark title bar of the systems that have one.
#include <cstdint>

#include "host/winsys/types.h"
#include "imaging/pictures/image.h"

namespace zt {

// The window becomes layered (and lets clicks through when asked) and shows the picture at its
// top-left corner, every pixel's alpha scaled by the opacity (1/256 steps, 256 opaque) and the
// colour premultiplied by it. False when a call of the window system fails.
bool setLayeredWindowImage(host::HWND window, Image* image, int32_t opacity, bool clicksPassThrough);
// Only on NT 10 from build 17763 on; true when the desktop window manager took it.
bool setDarkTitleBar(host::HWND window, bool dark);

} // namespace zt
