// The AVX2 resampling kernels: the SSE2 kernels' rules (resample_kernels.cpp) on 32 bytes at a
// time. Only these functions use AVX2; they run where hostSimdLevel() reports it.
#include "imaging/operations/resample_kernels.h"

#if defined(__SSE2__)
#include <immintrin.h>

#define ZT_AVX2 __attribute__((target("avx2")))

namespace zt {

namespace {

// (r x (256 - w) + q x w + c) >> 8 before the shift, on 16-bit lanes (see sse2RowLerp).
ZT_AVX2 __m256i blendLanes(__m256i r, __m256i q, __m256i w, __m256i rest) {
    const __m256i roundUp = _mm256_and_si256(_mm256_cmpgt_epi32(r, q), _mm256_set1_epi32(0xFF));
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(r, rest), _mm256_mullo_epi16(q, w)), roundUp);
}

} // namespace

ZT_AVX2 void avx2RowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(weight));
    const __m256i rest = _mm256_set1_epi16(static_cast<int16_t>(256 - weight));
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next + i));
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        const __m256i even = blendLanes(_mm256_and_si256(r, lowBytes), _mm256_and_si256(q, lowBytes), w, rest);
        const __m256i odd = blendLanes(_mm256_srli_epi16(r, 8), _mm256_srli_epi16(q, 8), w, rest);
        const __m256i v = _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(lowBytes, odd));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
    sse2RowLerp(out + i, next + i, row + i, count - i, weight);
}

namespace {

// Source pixels (i, i + 1) of two taps in one 128-bit register.
ZT_AVX2 __m128i tapPixels(const uint8_t* source, const ResampleTap* taps, int k) {
    const uint8_t* left = source + static_cast<intptr_t>(taps[k].tapIndex) * 4;
    const uint8_t* right = source + static_cast<intptr_t>(taps[k + 1].tapIndex) * 4;
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(right)));
}

// Four target pixels (two per 128-bit half) as 16-bit channels: the pairs' source pixels
// interleaved byte by byte, multiplied and added with the weight pairs in one step.
ZT_AVX2 __m256i lerpPixelQuad(__m256i x, __m256i lowWeights, __m256i highWeights) {
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6,
                                                3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i zero = _mm256_setzero_si256();
    x = _mm256_shuffle_epi8(x, interleave);
    const __m256i first = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(x, zero), lowWeights), 8);
    const __m256i second = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi8(x, zero), highWeights), 8);
    return _mm256_packs_epi32(first, second);
}

// The weight pairs of target pixels a (low half) and b (high half), four 16-bit pairs each.
ZT_AVX2 __m256i spreadPairs(__m256i pairs, int a, int b) {
    return _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(a, a, a, a, b, b, b, b));
}

} // namespace

ZT_AVX2 void avx2Lerp32(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count) {
    int32_t n = 0;
    for (; n + 8 <= count; n += 8) {
        const ResampleTap* t = taps + n;
        const __m256i weights = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)), 16);
        const __m256i pairs =
            _mm256_or_si256(_mm256_slli_epi32(weights, 16), _mm256_sub_epi32(_mm256_set1_epi32(256), weights));
        // Halves: pixels 0, 1 | 2, 3 and 4, 5 | 6, 7.
        const __m256i front =
            _mm256_inserti128_si256(_mm256_castsi128_si256(tapPixels(source, t, 0)), tapPixels(source, t, 2), 1);
        const __m256i back =
            _mm256_inserti128_si256(_mm256_castsi128_si256(tapPixels(source, t, 4)), tapPixels(source, t, 6), 1);
        const __m256i v = _mm256_packus_epi16(lerpPixelQuad(front, spreadPairs(pairs, 0, 2), spreadPairs(pairs, 1, 3)),
                                              lerpPixelQuad(back, spreadPairs(pairs, 4, 6), spreadPairs(pairs, 5, 7)));
        // The halves hold pixels 0, 1, 4, 5 | 2, 3, 6, 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + static_cast<intptr_t>(n) * 4),
                            _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    sse2Lerp32(out + static_cast<intptr_t>(n) * 4, source, taps + n, count - n);
}

} // namespace zt

#endif
