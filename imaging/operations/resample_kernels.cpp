#include "imaging/operations/resample_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/assert.h"
#include "foundation/core/byte_order.h"

namespace zt {

namespace {

// (w x (q - r)) div 256 + r on the lanes selected by mask, dividing the signed 64-bit product
// toward zero.
uint32_t lerpLanes(uint32_t q, uint32_t r, int64_t w, uint32_t mask) {
    int64_t diff = static_cast<int64_t>(q & mask) - static_cast<int64_t>(r & mask);
    return static_cast<uint32_t>(w * diff / 256 + (r & mask)) & mask;
}

} // namespace

void portableRowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t q = loadUInt32(next + i), r = loadUInt32(row + i);
        uint32_t even = lerpLanes(q, r, weight, 0x00FF00FF);
        uint32_t odd = lerpLanes(q >> 8, r >> 8, weight, 0x00FF00FF) << 8;
        uint32_t v = odd | even;
        storeUInt32(out + i, v);
    }
    for (; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] + weight * (next[i] - row[i]) / 256);
}

// a + floor(w x (b - a) / 256) computed as (a x (256 - w) + b x w) >> 8: both terms are
// positive and below 2^16, so channels share one register without carrying into each other.
void portableLerp32(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count) {
    for (int32_t n = 0; n < count; ++n, out += 4) {
        const uint8_t* p = source + static_cast<intptr_t>(taps[n].tapIndex) * 4;
        uint32_t w = static_cast<uint32_t>(taps[n].tapWeight), iw = 256 - w;
        uint32_t a = loadUInt32(p), b = loadUInt32(p + 4);
        uint32_t even = (((a & 0x00FF00FF) * iw + (b & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
        uint32_t odd = ((a >> 8 & 0x00FF00FF) * iw + (b >> 8 & 0x00FF00FF) * w) & 0xFF00FF00;
        uint32_t v = even | odd;
        storeUInt32(out, v);
    }
}

#if defined(__SSE2__)

// The packed rule on 16-bit lanes, one byte of each: the even bytes (the packed word's even
// lanes) and the odd bytes shifted down. Written as (r x (256 - w) + q x w + c) >> 8 the upper
// byte of each packed lane is floored (the product's remainder falls into the masked-off byte),
// and the lower one is truncated toward zero in the direction of the whole lane's difference:
// c = 255 rounds it up exactly when that difference is negative.
void sse2RowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i roundLow = _mm_set1_epi32(0xFF);
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
    const __m128i rest = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
    const auto blend = [&](__m128i r, __m128i q) {
        const __m128i roundUp = _mm_and_si128(_mm_cmpgt_epi32(r, q), roundLow);
        return _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, rest), _mm_mullo_epi16(q, w)), roundUp);
    };
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + i));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i even = blend(_mm_and_si128(r, lowBytes), _mm_and_si128(q, lowBytes));
        const __m128i odd = blend(_mm_srli_epi16(r, 8), _mm_srli_epi16(q, 8));
        const __m128i v = _mm_or_si128(_mm_srli_epi16(even, 8), _mm_andnot_si128(lowBytes, odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
    portableRowLerp(out + i, next + i, row + i, count - i, weight);
}

namespace {

// Two target pixels as 32-bit sums a x (256 - w) + b x w per channel, shifted down: each
// pixel's two source pixels are interleaved byte by byte so that one multiply-add takes both.
__m128i lerpPixelPair(const uint8_t* source, const ResampleTap* taps, __m128i pairs, int first) {
    const __m128i zero = _mm_setzero_si128();
    const auto at = [&](int k) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + static_cast<intptr_t>(taps[k].tapIndex) * 4));
    };
    __m128i x = _mm_shuffle_epi32(_mm_unpacklo_epi64(at(first), at(first + 1)), _MM_SHUFFLE(3, 1, 2, 0));
    x = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));
    const __m128i w0 = first == 0 ? _mm_shuffle_epi32(pairs, 0x00) : _mm_shuffle_epi32(pairs, 0xAA);
    const __m128i w1 = first == 0 ? _mm_shuffle_epi32(pairs, 0x55) : _mm_shuffle_epi32(pairs, 0xFF);
    const __m128i p0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), w0), 8);
    const __m128i p1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(x, zero), w1), 8);
    return _mm_packs_epi32(p0, p1);
}

} // namespace

void sse2Lerp32(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count) {
    static_assert(sizeof(ResampleTap) == 4, "taps are read four at a time as 32-bit words");
    int32_t n = 0;
    for (; n + 4 <= count; n += 4) {
        // Each tap word is index | weight << 16; its weight pair (256 - w) | w << 16.
        const __m128i weights = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + n)), 16);
        const __m128i pairs = _mm_or_si128(_mm_slli_epi32(weights, 16), _mm_sub_epi32(_mm_set1_epi32(256), weights));
        const __m128i v =
            _mm_packus_epi16(lerpPixelPair(source, taps + n, pairs, 0), lerpPixelPair(source, taps + n, pairs, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<intptr_t>(n) * 4), v);
    }
    portableLerp32(out + static_cast<intptr_t>(n) * 4, source, taps + n, count - n);
}

#endif

const ResampleKernels& resampleKernels(SimdLevel level) {
    ZT_ASSERT(level <= hostSimdLevel(), "resampling kernels of a level this processor does not run");
    static constexpr ResampleKernels portable{portableRowLerp, portableLerp32};
#if defined(__SSE2__)
    static constexpr ResampleKernels sse2{sse2RowLerp, sse2Lerp32};
    static constexpr ResampleKernels avx2{avx2RowLerp, avx2Lerp32};
    if (level == SimdLevel::avx2) return avx2;
    if (level >= SimdLevel::sse2) return sse2;
#endif
    return portable;
}

} // namespace zt
