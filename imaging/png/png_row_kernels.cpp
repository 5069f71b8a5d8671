/*
 * Reorders pixel bytes one pixel at a time in plain C++ and picks the kernel set for a level; the
 * SSSE3 kernels finish their rows with these same loops.
 */
#include "imaging/png/png_row_kernels.h"

#include "foundation/core/assert.h"

namespace zt {

void portableRgbToBgr(uint8_t* bgr, const uint8_t* rgb, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k, bgr += 3, rgb += 3) {
        // The two rows must not be the same memory: this store would overwrite the red byte before
        // the third one reads it.
        bgr[0] = rgb[2];
        bgr[1] = rgb[1];
        bgr[2] = rgb[0];
    }
}

void portableRgbaToBgrAndAlpha(uint8_t* bgr, uint8_t* alpha, const uint8_t* rgba, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k, bgr += 3, rgba += 4) {
        bgr[0] = rgba[2];
        bgr[1] = rgba[1];
        bgr[2] = rgba[0];
        alpha[k] = rgba[3];
    }
}

void portableBgrAndAlphaToBgra(uint8_t* bgra, const uint8_t* bgr, const uint8_t* alpha, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k, bgra += 4, bgr += 3) {
        bgra[0] = bgr[0];
        bgra[1] = bgr[1];
        bgra[2] = bgr[2];
        bgra[3] = alpha[k];
    }
}

const PngRowKernels& pngRowKernels(SimdLevel level) {
    ZT_ASSERT(level <= hostSimdLevel(), "PNG row kernels of a level this processor does not run");
    static constexpr PngRowKernels portable{portableRgbToBgr, portableRgbaToBgrAndAlpha, portableBgrAndAlphaToBgra};
#if defined(__SSE2__)
    static constexpr PngRowKernels ssse3{ssse3RgbToBgr, ssse3RgbaToBgrAndAlpha, ssse3BgrAndAlphaToBgra};
    // Levels compare in order, so one above ssse3 gets this set too.
    if (level >= SimdLevel::ssse3) return ssse3;
#endif
    return portable;
}

} // namespace zt
