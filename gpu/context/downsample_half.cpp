#include "gpu/context/downsample_half.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/assert.h"
#include "imaging/operations/resample.h"
#include "imaging/pictures/image_row_access.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

namespace {

void portableHalfRow(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int32_t count) {
    for (int32_t i = 0; i < count; ++i, out += 4, top += 8, bottom += 8)
        for (int32_t c = 0; c < 4; ++c)
            out[c] = static_cast<uint8_t>((top[c] + top[c + 4] + bottom[c] + bottom[c + 4]) >> 2);
}

#if defined(__SSE2__)

// Four target pixels from eight source pixels of each row: the sums of four bytes stay below
// 2^10, so 16-bit lanes hold them exactly.
void sse2HalfRow(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int32_t count) {
    const __m128i zero = _mm_setzero_si128();
    // Two target pixels from four source pixels of each row.
    const auto pair = [&](__m128i upper, __m128i lower) {
        const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(upper, zero), _mm_unpacklo_epi8(lower, zero));
        const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(upper, zero), _mm_unpackhi_epi8(lower, zero));
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
        return _mm_srli_epi16(sum, 2);
    };
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const auto* t = reinterpret_cast<const __m128i*>(top + 8 * i);
        const auto* b = reinterpret_cast<const __m128i*>(bottom + 8 * i);
        const __m128i first = pair(_mm_loadu_si128(t), _mm_loadu_si128(b));
        const __m128i second = pair(_mm_loadu_si128(t + 1), _mm_loadu_si128(b + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(first, second));
    }
    portableHalfRow(out + 4 * i, top + 8 * i, bottom + 8 * i, count - i);
}

#endif

} // namespace

HalfRowKernel halfRowKernel(SimdLevel level) {
    ZT_ASSERT(level <= hostSimdLevel(), "half-size kernel of a level this processor does not run");
#if defined(__SSE2__)
    if (level >= SimdLevel::sse2) return sse2HalfRow;
#endif
    return portableHalfRow;
}

void downsampleBitmapHalf(Image* source, Image* destination) {
    ZT_ASSERT(source && destination, "half-size downsampling without both pictures");
    PixelFormat* format = source->format();
    ZT_ASSERT(format == destination->format(), "half-size downsampling between two pixel formats");
    ZT_ASSERT(format == bgra32Format || format == bgra32PremultipliedFormat,
              "half-size downsampling of a picture that is not 32 bits with alpha");
    ImageRowAccess src, dst;
    const bool rows = src.init(source) && dst.init(destination);
    ZT_ASSERT(rows, "half-size downsampling of a picture without rows");
    if (src.width != 2 * dst.width || src.height != 2 * dst.height) {
        resampleRows32(dst, src);
        return;
    }
    const HalfRowKernel kernel = halfRowKernel(hostSimdLevel());
    for (int32_t y = 0; y < dst.height; ++y) kernel(dst.rows[y], src.rows[2 * y], src.rows[2 * y + 1], dst.width);
}

} // namespace zt
