#include "imaging/operations/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/core/assert.h"

namespace zt {

RowLerp rowLerpHook = nullptr;

namespace {

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

using HorizontalKernel = void (*)(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count);

// a + floor(w x (b - a) / 256) computed as (a x (256 - w) + b x w) >> 8: both terms are
// positive and below 2^16, so channels share one register without carrying into each other.
template <int N> void lerpKernel(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count) {
    int32_t n = 0;
#ifdef __SSE2__
    if constexpr (N == 4) {
        // Two target pixels at a time, each channel a 16-bit lane.
        const __m128i zero = _mm_setzero_si128();
        for (; n + 2 <= count; n += 2) {
            const ResampleTap& t0 = taps[n];
            const ResampleTap& t1 = taps[n + 1];
            __m128i a = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + static_cast<intptr_t>(t0.tapIndex) * 4)),
                zero);
            __m128i b = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + static_cast<intptr_t>(t1.tapIndex) * 4)),
                zero);
            auto w0 = static_cast<int16_t>(t0.tapWeight), i0 = static_cast<int16_t>(256 - t0.tapWeight);
            auto w1 = static_cast<int16_t>(t1.tapWeight), i1 = static_cast<int16_t>(256 - t1.tapWeight);
            a = _mm_mullo_epi16(a, _mm_set_epi16(w0, w0, w0, w0, i0, i0, i0, i0));
            b = _mm_mullo_epi16(b, _mm_set_epi16(w1, w1, w1, w1, i1, i1, i1, i1));
            __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
            sum = _mm_srli_epi16(sum, 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<intptr_t>(n) * 4),
                             _mm_packus_epi16(sum, sum));
        }
    }
#endif
    for (out += static_cast<intptr_t>(n) * N; n < count; ++n, out += N) {
        const uint8_t* p = source + static_cast<intptr_t>(taps[n].tapIndex) * N;
        uint32_t w = static_cast<uint32_t>(taps[n].tapWeight), iw = 256 - w;
        if constexpr (N == 4) {
            uint32_t a = load32(p), b = load32(p + 4);
            uint32_t even = (((a & 0x00FF00FF) * iw + (b & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
            uint32_t odd = ((a >> 8 & 0x00FF00FF) * iw + (b >> 8 & 0x00FF00FF) * w) & 0xFF00FF00;
            uint32_t v = even | odd;
            std::memcpy(out, &v, 4);
        } else {
            for (int c = 0; c < N; ++c) out[c] = static_cast<uint8_t>((p[c] * iw + p[N + c] * w) >> 8);
        }
    }
}

template <int N> void copyKernel(uint8_t* out, const uint8_t* source, const ResampleTap*, int32_t count) {
    std::memcpy(out, source, static_cast<std::size_t>(count) * N);
}

template <int N> void fillKernel(uint8_t* out, const uint8_t* source, const ResampleTap*, int32_t count) {
    for (int32_t n = 0; n < count; ++n, out += N) std::memcpy(out, source, N);
}

struct ResampleContext {
    std::vector<uint8_t> buffer;
    std::vector<ResampleTap> taps;
    int32_t tapsDst = -1;
    int32_t tapsSrc = -1;
};

void resamplePass(ResampleContext& context, const ImageRowAccess& dst, const ImageRowAccess& src,
                  HorizontalKernel kernel) {
    if (dst.width < 1 || dst.height < 1 || src.width < 1 || src.height < 1) return;
    int32_t rowBytes = src.bytesPerPixel() * src.width;
    // A one-pixel-wide row is read with a right neighbour of weight 0, which must exist.
    std::size_t need = static_cast<std::size_t>(src.width == 1 ? 2 * rowBytes : rowBytes);
    if (context.buffer.size() < need) context.buffer.assign(need, 0);
    if (context.tapsDst != dst.width || context.tapsSrc != src.width) {
        buildTaps(context.taps, dst.width, src.width);
        context.tapsDst = dst.width;
        context.tapsSrc = src.width;
    }
    uint8_t* buffer = context.buffer.data();
    const ResampleTap* taps = context.taps.data();
    double vstep = dst.height < 2 ? 0.0 : static_cast<double>(src.height - 1) / (dst.height - 1);
    for (int32_t n = 0; n < dst.height; ++n) {
        if (n > 0 && src.height == 1) {
            kernel(dst.rows[n], buffer, taps, dst.width);
            continue;
        }
        double pos = n * vstep;
        int32_t j = std::min(static_cast<int32_t>(pos), src.height - 1);
        auto w = static_cast<int32_t>(std::rint((pos - j) * 256));
        if (w > 0 || src.height == 1 || src.width == 1) {
            rowLerpHook(buffer, src.rows[std::min(j + 1, src.height - 1)], src.rows[j], rowBytes, w);
            kernel(dst.rows[n], buffer, taps, dst.width);
        } else {
            kernel(dst.rows[n], src.rows[j], taps, dst.width);
        }
    }
}

template <int N> void resampleRows(const ImageRowAccess& dst, const ImageRowAccess& src, int32_t lowBits) {
    for (const ImageRowAccess* side : {&dst, &src})
        ZT_ASSERT(side->bitsPerPixel >= lowBits && side->bitsPerPixel <= 8 * N,
                  "resampling " + std::to_string(side->bitsPerPixel) + " bits per pixel as " + std::to_string(8 * N));
    ZT_ASSERT(src.width <= maxResampleSourceWidth, "resampling a source wider than the taps reach");
    ResampleContext context;
    if (src.height == 1) {
        // One resampled row, then repeated into every target row.
        std::vector<uint8_t> row(static_cast<std::size_t>(std::max(dst.width, 0)) * N);
        ImageRowAccess temp{dst.width, 1, src.bitsPerPixel, {row.data()}};
        resamplePass(context, temp, src, lerpKernel<N>);
        resamplePass(context, dst, temp, copyKernel<N>);
        return;
    }
    HorizontalKernel kernel = dst.width == src.width ? copyKernel<N> : src.width == 1 ? fillKernel<N> : lerpKernel<N>;
    resamplePass(context, dst, src, kernel);
}

// (w x (q - r)) div 256 + r on the lanes selected by mask, dividing the signed 64-bit product
// toward zero.
uint32_t lerpLanes(uint32_t q, uint32_t r, int64_t w, uint32_t mask) {
    int64_t diff = static_cast<int64_t>(q & mask) - static_cast<int64_t>(r & mask);
    return static_cast<uint32_t>(w * diff / 256 + (r & mask)) & mask;
}

} // namespace

void buildTaps(std::vector<ResampleTap>& taps, int32_t dstCount, int32_t srcCount) {
    taps.resize(std::max(dstCount, 0));
    double step = dstCount < 2 ? 0.0 : static_cast<double>(srcCount - 1) / (dstCount - 1);
    for (int32_t i = 0; i < dstCount; ++i) {
        double pos = i * step;
        double whole = std::trunc(pos);
        taps[i] = {static_cast<uint16_t>(whole), static_cast<int16_t>(std::rint((pos - whole) * 256))};
    }
    if (srcCount > 1 && dstCount > 0) taps[dstCount - 1] = {static_cast<uint16_t>(srcCount - 2), 256};
}

#ifdef __SSE2__
namespace {

// lerpLanes on both words of a register, one word per 64-bit lane: the products are exact, and
// adding 255 to a negative one before the shift makes it truncate toward zero.
__m128i lerpLanes2(__m128i q, __m128i r, __m128i w, __m128i mask) {
    __m128i qm = _mm_and_si128(q, mask), rm = _mm_and_si128(r, mask);
    __m128i x = _mm_sub_epi64(_mm_mul_epu32(qm, w), _mm_mul_epu32(rm, w));
    __m128i negative = _mm_shuffle_epi32(_mm_srai_epi32(x, 31), _MM_SHUFFLE(3, 3, 1, 1));
    x = _mm_add_epi64(x, _mm_and_si128(negative, _mm_set_epi32(0, 255, 0, 255)));
    return _mm_and_si128(_mm_add_epi32(_mm_srli_epi64(x, 8), rm), mask);
}

} // namespace
#endif

void packedRowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight) {
    int32_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i mask = _mm_set_epi32(0, 0x00FF00FF, 0, 0x00FF00FF);
    const __m128i w = _mm_set_epi32(0, weight, 0, weight);
    for (; i + 8 <= count; i += 8) {
        __m128i q = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(next + i)), zero);
        __m128i r = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), zero);
        __m128i even = lerpLanes2(q, r, w, mask);
        __m128i odd = _mm_slli_epi64(lerpLanes2(_mm_srli_epi64(q, 8), _mm_srli_epi64(r, 8), w, mask), 8);
        __m128i v = _mm_shuffle_epi32(_mm_or_si128(even, odd), _MM_SHUFFLE(2, 0, 2, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), v);
    }
#endif
    for (; i + 4 <= count; i += 4) {
        uint32_t q = load32(next + i), r = load32(row + i);
        uint32_t even = lerpLanes(q, r, weight, 0x00FF00FF);
        uint32_t odd = lerpLanes(q >> 8, r >> 8, weight, 0x00FF00FF) << 8;
        uint32_t v = odd | even;
        std::memcpy(out + i, &v, 4);
    }
    for (; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] + weight * (next[i] - row[i]) / 256);
}

void resampleRows8(const ImageRowAccess& dst, const ImageRowAccess& src) {
    resampleRows<1>(dst, src, 1);
}
void resampleRows24(const ImageRowAccess& dst, const ImageRowAccess& src) {
    resampleRows<3>(dst, src, 17);
}
void resampleRows32(const ImageRowAccess& dst, const ImageRowAccess& src) {
    resampleRows<4>(dst, src, 25);
}

bool resampleImage(Image* dst, Image* src) {
    if (!dst || !src || dst->format() != src->format() || src->width() > maxResampleSourceWidth) return false;
    ImageRowAccess d, s;
    if (!d.init(dst) || !s.init(src)) return false;
    switch (src->format()->bitsPerPixel()) {
    case 8:
        resampleRows8(d, s);
        return true;
    case 24:
        resampleRows24(d, s);
        return true;
    case 32:
        resampleRows32(d, s);
        return true;
    default:
        return false;
    }
}

void startResampleModule() {
    rowLerpHook = packedRowLerp;
}

void stopResampleModule() {
    rowLerpHook = nullptr;
}

} // namespace zt
