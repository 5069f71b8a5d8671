#pragma once
// The one process-wide cap on picture sizes. Sizes come from files, so every picture and every
// loader checks them here, in 64-bit arithmetic, before anything is allocated.
#include <cstdint>
#include <new>

namespace zt {

constexpr int64_t maxPictureSide = 65535;
constexpr int64_t maxPicturePixels = int64_t(1) << 28;

// What a picture that is too large raises: it is refused like a failed allocation.
class PictureSizeError : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "picture too large"; }
};

// True when a picture of this size may be made: both sides 1..maxSide and the pixel count
// within the cap. A format decoder with a smaller limit of its own passes it as maxSide.
constexpr bool pictureSizeAllowed(int64_t width, int64_t height, int64_t maxSide = maxPictureSide) {
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide && width * height <= maxPicturePixels;
}

// Raises PictureSizeError unless pictureSizeAllowed.
inline void checkPictureSize(int64_t width, int64_t height, int64_t maxSide = maxPictureSide) {
    if (!pictureSizeAllowed(width, height, maxSide)) throw PictureSizeError();
}

} // namespace zt
