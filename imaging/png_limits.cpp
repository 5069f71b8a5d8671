#include "imaging/png_limits.h"

namespace zt {

namespace {
// At most 2^28 pixels (a 16384 x 16384 picture), 1 GiB in 32-bit pixels.
constexpr uint64_t maxPixels = uint64_t(1) << 28;
} // namespace

bool pngPictureSizeAllowed(uint32_t width, uint32_t height) { return uint64_t(width) * height <= maxPixels; }

} // namespace zt
