#pragma once
// The next mipmap level from the one above: each pixel the truncated mean of the 2 x 2 pixels it
// covers, channel by channel, which for premultiplied pixels stays premultiplied. Levels that
// are not exactly half size are resampled. The row kernels of each instruction-set level write
// the same bytes.
#include <cstdint>

#include "foundation/core/simd_level.h"
#include "imaging/pictures/image.h"

namespace zt {

// count pixels of 4 bytes into out, pixel i from pixels 2i and 2i + 1 of rows top and bottom:
// each byte the sum of the four shifted right by 2.
using HalfRowKernel = void (*)(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int32_t count);

// The kernel of a level the processor runs (see runnableSimdLevels); a wider one is an assertion.
HalfRowKernel halfRowKernel(SimdLevel level);

// Both pictures set, row images or bitmaps of one format, the standard 32-bit format or its
// premultiplied form (assertions). A source exactly twice the destination's sides is averaged,
// any other is resampled to the destination's size.
void downsampleBitmapHalf(Image* source, Image* destination);

} // namespace zt
