/*
 * Halves a 32-bit picture by averaging blocks of four pixels, reading two source rows for each row
 * written, and hands sizes that are not an exact double to the general resampler.
 */
#include "gpu/context/downsample_half.h"

#include "foundation/core/assert.h"
#include "imaging/operations/resample.h"
#include "imaging/pictures/image_row_access.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

void downsampleBitmapHalf(RowImage* source, RowImage* destination) {
    ZT_ASSERT(source && destination, "downsampling without both pictures");
    ZT_ASSERT(source->format() == destination->format(), "downsampling between pixel formats");
    ZT_ASSERT(source->format() == bgra32Format || source->format() == bgra32PremultipliedFormat,
              "downsampling a picture not of 32-bit colour");
    const int32_t width = destination->width();
    const int32_t height = destination->height();
    // Both sides must double exactly, or the loop would read wrong or absent pixels: a 4 x 1
    // source for a 2 x 1 destination is resampled.
    if (source->width() != 2 * width || source->height() != 2 * height) {
        ImageRowAccess from;
        ImageRowAccess to;
        from.init(source);
        to.init(destination);
        resampleRows32(to, from);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* top = source->row(2 * y);
        const uint8_t* bottom = source->row(2 * y + 1);
        uint8_t* out = destination->row(y);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t i = 8 * x + c;
                // Four bytes sum to at most 1020, so the shifted value fits a byte; 255, 255, 255
                // and 254 give 254. Truncating all channels alike keeps premultiplied colour from
                // exceeding its alpha.
                out[4 * x + c] = static_cast<uint8_t>((top[i] + top[i + 4] + bottom[i] + bottom[i + 4]) >> 2);
            }
    }
}

} // namespace zt
