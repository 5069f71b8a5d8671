#pragma once
// The byte shuffles between PNG's red-first pixels and the stored blue-first layout, at each
// instruction-set level; every level writes exactly the portable kernels' bytes.
#include <cstdint>

#include "foundation/core/simd_level.h"

namespace zt {

struct PngRowKernels {
    // n pixels of red, green, blue into blue, green, red.
    void (*rgbToBgr)(uint8_t* bgr, const uint8_t* rgb, uint32_t n);
    // n pixels of red, green, blue, alpha into blue, green, red and an alpha row.
    void (*rgbaToBgrAndAlpha)(uint8_t* bgr, uint8_t* alpha, const uint8_t* rgba, uint32_t n);
    // n pixels of blue, green, red and an alpha row into blue, green, red, alpha.
    void (*bgrAndAlphaToBgra)(uint8_t* bgra, const uint8_t* bgr, const uint8_t* alpha, uint32_t n);
};

// The kernels of a level the processor runs (see runnableSimdLevels); a wider one is an assertion.
const PngRowKernels& pngRowKernels(SimdLevel level);

void portableRgbToBgr(uint8_t* bgr, const uint8_t* rgb, uint32_t n);
void portableRgbaToBgrAndAlpha(uint8_t* bgr, uint8_t* alpha, const uint8_t* rgba, uint32_t n);
void portableBgrAndAlphaToBgra(uint8_t* bgra, const uint8_t* bgr, const uint8_t* alpha, uint32_t n);
#if defined(__SSE2__)
void ssse3RgbToBgr(uint8_t* bgr, const uint8_t* rgb, uint32_t n);
void ssse3RgbaToBgrAndAlpha(uint8_t* bgr, uint8_t* alpha, const uint8_t* rgba, uint32_t n);
void ssse3BgrAndAlphaToBgra(uint8_t* bgra, const uint8_t* bgr, const uint8_t* alpha, uint32_t n);
#endif

} // namespace zt
