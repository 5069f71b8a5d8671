#pragma once
// The picture size cap as the PNG codec applies it: a file states its own size, so the cap
// is checked before any pixel memory is allocated.
#include <cstdint>

namespace zt {

bool pngPictureSizeAllowed(uint32_t width, uint32_t height);

} // namespace zt
