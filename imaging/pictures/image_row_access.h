#pragma once
// The raw rows of a picture: what the whole-picture operations on raw rows work on.
#include <cstdint>
#include <vector>

#include "imaging/pictures/image.h"

namespace zt {

struct ImageRowAccess {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    // One pointer per row, at the row's first pixel.
    std::vector<uint8_t*> rows;

    // Fills the record from a RowImage or a Bitmap; false for pictures of any other class.
    bool init(Image* image);
    int32_t bytesPerPixel() const { return (bitsPerPixel - 1) / 8 + 1; }
};

} // namespace zt
