#pragma once
// The screen's resolution, which text sizes in points and scaled pictures are converted at.
#include <cstdint>

namespace zt {

struct Dpi {
    int32_t x = 0;
    int32_t y = 0;
};

// LOGPIXELSX and LOGPIXELSY of the screen's device context, asked again on every call.
Dpi screenDpi();

} // namespace zt
