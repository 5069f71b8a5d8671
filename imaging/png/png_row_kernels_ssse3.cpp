// The SSSE3 PNG row kernels: one byte shuffle per 16 bytes. Only these functions use SSSE3;
// they run where hostSimdLevel() reports it. Each works in whole blocks whose loads and stores
// stay inside the rows and leaves the last pixels to the portable kernel.
#include "imaging/png/png_row_kernels.h"

#if defined(__SSE2__)
#include <tmmintrin.h>

#include <cstring>

#define ZT_SSSE3 __attribute__((target("ssse3")))

namespace zt {

namespace {

ZT_SSSE3 __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

ZT_SSSE3 void store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

} // namespace

// Five pixels per block; the block's 16th byte (the next pixel's first) is written as it came
// and rewritten by the next block.
ZT_SSSE3 void ssse3RgbToBgr(uint8_t* bgr, const uint8_t* rgb, uint32_t n) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    uint32_t k = 0;
    for (; k + 6 <= n; k += 5) store16(bgr + 3 * k, _mm_shuffle_epi8(load16(rgb + 3 * k), swap));
    portableRgbToBgr(bgr + 3 * k, rgb + 3 * k, n - k);
}

// Four pixels per block: twelve colour bytes, then the four alpha bytes, which the next block's
// colours overwrite.
ZT_SSSE3 void ssse3RgbaToBgrAndAlpha(uint8_t* bgr, uint8_t* alpha, const uint8_t* rgba, uint32_t n) {
    const __m128i split = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 3, 7, 11, 15);
    uint32_t k = 0;
    for (; k + 6 <= n; k += 4) {
        const __m128i v = _mm_shuffle_epi8(load16(rgba + 4 * k), split);
        store16(bgr + 3 * k, v);
        const int32_t alphas = _mm_cvtsi128_si32(_mm_srli_si128(v, 12));
        std::memcpy(alpha + k, &alphas, 4);
    }
    portableRgbaToBgrAndAlpha(bgr + 3 * k, alpha + k, rgba + 4 * k, n - k);
}

// Four pixels per block, read from sixteen colour bytes of which twelve are used.
ZT_SSSE3 void ssse3BgrAndAlphaToBgra(uint8_t* bgra, const uint8_t* bgr, const uint8_t* alpha, uint32_t n) {
    const __m128i colours = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alphas = _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3);
    uint32_t k = 0;
    for (; k + 6 <= n; k += 4) {
        int32_t a;
        std::memcpy(&a, alpha + k, 4);
        const __m128i v = _mm_or_si128(_mm_shuffle_epi8(load16(bgr + 3 * k), colours),
                                       _mm_shuffle_epi8(_mm_cvtsi32_si128(a), alphas));
        store16(bgra + 4 * k, v);
    }
    portableBgrAndAlphaToBgra(bgra + 4 * k, bgr + 3 * k, alpha + k, n - k);
}

} // namespace zt

#endif
