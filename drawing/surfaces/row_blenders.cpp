/*
 * Mixes 32-bit pictures, 24-bit pictures and single colours into 24-bit rows. The picture
 * functions check the rectangles once and then hand each row to a kernel that works on raw
 * pointers and checks no bounds itself, so callers of a kernel must pass valid rows. With SSE2 the
 * kernels take blocks of 4 pixels or 16 bytes and leave the rest to a scalar loop; both paths must
 * round alike, or a seam would show where the blocks end.
 */
#include "drawing/surfaces/row_blenders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/core/assert.h"
#include "foundation/core/byte_order.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

namespace {

// c + f x (s - c) / 256 truncated toward zero, for f in 0..256.
inline uint8_t blendByte(uint8_t c, uint8_t s, int32_t f) {
    // The division truncates where a shift would round down: c = 10, s = 0, f = 100 gives -1000 /
    // 256 = -3 and so 7, while a shift would give 6. The result stays between c and s, so it fits
    // a byte.
    return static_cast<uint8_t>(c + f * (s - c) / 256);
}

void checkBlendRects(RowImage* dst, RowImage* src, const Rect& rect, int32_t srcX, int32_t srcY, int32_t sourceBytes) {
    ZT_ASSERT(srcX >= 0 && srcY >= 0,
              "negative source point (" + std::to_string(srcX) + ", " + std::to_string(srcY) + ") of a blend");
    // Summed in 64 bits, so that a large srcX or srcY cannot wrap and pass the test.
    ZT_ASSERT(int64_t(srcX) + rect.width() <= src->width() && int64_t(srcY) + rect.height() <= src->height(),
              "blend of " + std::to_string(rect.width()) + " x " + std::to_string(rect.height()) +
                  " pixels beyond its source");
    ZT_ASSERT(rect.left >= 0 && rect.top >= 0 && rect.right <= dst->width() && rect.bottom <= dst->height(),
              "blend rectangle outside its destination");
    ZT_ASSERT(dst->bytesPerPixel() == 3 && src->bytesPerPixel() == sourceBytes,
              "blend between pixels of " + std::to_string(src->bytesPerPixel()) + " and " +
                  std::to_string(dst->bytesPerPixel()) + " bytes");
}

#ifdef __SSE2__
// c + f x |s - c| / 256 toward s, on 16-bit lanes holding bytes: the product stays below 2^16,
// so the logical shift is the truncating division of the magnitude.
inline __m128i blendLanes16(__m128i c, __m128i s, __m128i f) {
    // Works on the magnitude and then adds or subtracts it, which matches blendByte for falling
    // channels too: c = 10, s = 0, f = 100 gives 1000 >> 8 = 3 and so 7. The largest product is
    // 255 * 256 = 65280. The mask up is set where s >= c.
    const __m128i hi = _mm_max_epi16(c, s);
    const __m128i up = _mm_cmpeq_epi16(hi, s);
    const __m128i q = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(hi, _mm_min_epi16(c, s)), f), 8);
    return _mm_or_si128(_mm_and_si128(up, _mm_add_epi16(c, q)), _mm_andnot_si128(up, _mm_sub_epi16(c, q)));
}
#endif

} // namespace

void blendRowWithAlpha(uint8_t* dst, const uint8_t* src, int32_t count, int32_t level) {
    if (level <= 0) return;
    int32_t n = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000));
    // Capped at 256 so that any larger level still fits a 16-bit lane.
    const __m128i levelLanes = _mm_set1_epi16(static_cast<int16_t>(std::min(level, 256)));
    for (; n + 4 <= count; n += 4, src += 16, dst += 12) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        // Four transparent pixels leave the destination as it is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBytes), zero)) == 0xFFFF) continue;
        // Spreads four 3-byte pixels over four 32-bit lanes. The last load starts at byte 8 and
        // shifts that byte out, which keeps the read inside the 12 bytes of the block. The fourth
        // byte of a lane carries no pixel of its own, and its result is not kept.
        const __m128i d =
            _mm_set_epi32(static_cast<int32_t>(loadUInt32(dst + 8) >> 8), static_cast<int32_t>(loadUInt32(dst + 6)),
                          static_cast<int32_t>(loadUInt32(dst + 3)), static_cast<int32_t>(loadUInt32(dst)));
        __m128i result[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
            const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
            // Each half holds two pixels of four lanes; the shuffles copy a pixel's alpha, its
            // fourth lane, over all four. A pixel of alpha 0 in a mixed block gets weight 0 and
            // stays unchanged, as in the scalar loop.
            __m128i f = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            // Alpha 200 at level 128 gives 25600 >> 8 = 100. The product is at most 255 * 255,
            // which fits 16 unsigned bits.
            if (level < 256) f = _mm_srli_epi16(_mm_mullo_epi16(f, levelLanes), 8);
            result[half] = blendLanes16(d16, s16, f);
        }
        const __m128i packed = _mm_packus_epi16(result[0], result[1]);
        // Each 4-byte store spills one byte into the next pixel, which the next store rewrites;
        // the last pixel is stored in its 3 bytes.
        storeUInt32(dst, static_cast<uint32_t>(_mm_cvtsi128_si32(packed)));
        storeUInt32(dst + 3, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4))));
        storeUInt32(dst + 6, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8))));
        const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 12)));
        std::memcpy(dst + 9, &last, 3);
    }
#endif
    // Takes the up to 3 pixels left over, or the whole row without SSE2. src and dst have already
    // moved along with n.
    for (; n < count; ++n, src += 4, dst += 3) {
        // Truncation can bring a faint pixel to 0: alpha 3 at level 64 gives 192 / 256 = 0, and
        // the pixel is skipped.
        const int32_t f = level >= 256 ? src[3] : src[3] * level / 256;
        if (f == 0) continue;
        for (int c = 0; c < 3; ++c) dst[c] = blendByte(dst[c], src[c], f);
    }
}

void blendBytesConstant(uint8_t* dst, const uint8_t* src, intptr_t count, int32_t level) {
    // A negative count must not reach the memmove below, where the cast would make it huge.
    if (level <= 0 || count <= 0) return;
    // At 256 the formula gives exactly s, so copying yields the same bytes.
    if (level >= 256) {
        std::memmove(dst, src, static_cast<std::size_t>(count));
        return;
    }
    intptr_t n = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_set1_epi16(static_cast<int16_t>(level));
    // Blocks need not end on a pixel, because all bytes share one weight: 11 pixels are 33 bytes,
    // two blocks and one byte for the scalar loop.
    for (; n + 16 <= count; n += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + n));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n));
        const __m128i low = blendLanes16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(s, zero), f);
        const __m128i high = blendLanes16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(s, zero), f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), _mm_packus_epi16(low, high));
    }
#endif
    for (; n < count; ++n) dst[n] = blendByte(dst[n], src[n], level);
}

void blendImageWithAlpha(RowImage* dst, RowImage* src, const Rect& rect, int32_t srcX, int32_t srcY, int32_t level) {
    checkBlendRects(dst, src, rect, srcX, srcY, 4);
    // Asks for each row by its number, so nothing is assumed about the distance between rows. An
    // empty rectangle runs no pass.
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        blendRowWithAlpha(dst->row(y) + intptr_t(rect.left) * 3, src->row(srcY + y - rect.top) + intptr_t(srcX) * 4,
                          rect.width(), level);
}

void blendImageConstant(RowImage* dst, RowImage* src, const Rect& rect, int32_t srcX, int32_t srcY, int32_t level) {
    checkBlendRects(dst, src, rect, srcX, srcY, 3);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        blendBytesConstant(dst->row(y) + intptr_t(rect.left) * 3, src->row(srcY + y - rect.top) + intptr_t(srcX) * 3,
                           intptr_t(rect.width()) * 3, level);
}

void blendColorRect(RowImage* picture, const Rect& rect, Color color, int32_t alpha) {
    Rect area;
    // Cuts to the picture first, so a rectangle wholly outside returns before the format is
    // checked or memory is taken.
    if (!intersectRect(area, rect, {0, 0, picture->width(), picture->height()})) return;
    ZT_ASSERT(picture->bytesPerPixel() == 3,
              "colour blend into pixels of " + std::to_string(picture->bytesPerPixel()) + " bytes");
    // One row of the colour in the picture's byte order, blended into each row in turn.
    uint8_t pixel[3];
    // Reads the colour's four bytes in memory as one bgra32 pixel and writes three in the
    // picture's order. The weight comes from the alpha argument.
    pixelFormatConverter(picture->format(), bgra32Format)->convertPixels(pixel, reinterpret_cast<uint8_t*>(&color), 1);
    std::vector<uint8_t> colorRow(static_cast<std::size_t>(area.width()) * 3);
    for (std::size_t i = 0; i < colorRow.size(); i += 3) std::memcpy(&colorRow[i], pixel, 3);
    // The colour row starts at the cut left edge and is exactly as wide as the area, so the same
    // row serves every pass.
    for (int32_t y = area.top; y < area.bottom; ++y)
        blendBytesConstant(picture->row(y) + intptr_t(area.left) * 3, colorRow.data(),
                           static_cast<intptr_t>(colorRow.size()), alpha);
}

} // namespace zt
