#include "drawing/transform/stretch_bilinear.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "drawing/drawing_constants.h"
#include "foundation/core/assert.h"

namespace zt {

namespace {

// One target column (or row): its two source columns and the weight of the second in 1/65536.
struct StretchTap {
    int32_t first;
    int32_t second;
    int32_t weight;
};

// The taps of the target positions 0..dstExtent - 1 that fall inside the target picture (the
// rectangle starting at dstStart of a picture dstSize long), over the source positions
// srcStart..srcEnd - 1 of a picture srcSize long. first is the first target position served.
std::vector<StretchTap> stretchTaps(int32_t dstStart, int32_t dstExtent, int32_t dstSize, int32_t srcStart,
                                    int32_t srcEnd, int32_t srcSize, int32_t& first) {
    std::vector<StretchTap> taps;
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(dstExtent - 1, int64_t(dstSize) - dstStart - 1));
    const int32_t srcMax = std::min(srcSize, srcEnd) - 1;
    first = static_cast<int32_t>(std::max<int64_t>(0, -int64_t(dstStart)));
    if (srcMax < 0) return taps;
    const int32_t span = dstExtent - 1;
    const double step = span < 1 ? 0 : 1.0 / span;
    const int64_t srcExtent = int64_t(srcEnd) - srcStart;
    for (int32_t k = first; k <= last; ++k) {
        const double o = k * step * static_cast<double>(srcExtent - 1);
        const double whole = std::trunc(o);
        const int32_t x0 = static_cast<int32_t>(std::clamp<int64_t>(int64_t(whole) + srcStart, 0, srcMax));
        taps.push_back({x0, std::min(x0 + 1, srcMax),
                        static_cast<int32_t>(std::nearbyint((o - whole) * 65536 - stretchWeightOffset))});
    }
    return taps;
}

// c0 + (c1 - c0) x weight / 65536 per channel, each division truncating toward zero.
inline void lerpPixel(const uint8_t* p0, const uint8_t* p1, int32_t weight, int32_t (&out)[4]) {
    for (int c = 0; c < 4; ++c) out[c] = p0[c] + (p1[c] - p0[c]) * weight / 65536;
}

} // namespace

void stretchBitmapBilinear(RowImage* dst, RowImage* src, const Rect& dstRect, const Rect& srcRect, Color background) {
    ZT_ASSERT(dst->format() == bgra32Format, "stretch into a picture of format " + dst->format()->name());
    ZT_ASSERT(src->format() == bgra32Format, "stretch from a picture of format " + src->format()->name());
    int32_t firstColumn = 0, firstRow = 0;
    const std::vector<StretchTap> columns = stretchTaps(dstRect.left, dstRect.width(), dst->width(), srcRect.left,
                                                        srcRect.right, src->width(), firstColumn);
    const std::vector<StretchTap> rows =
        stretchTaps(dstRect.top, dstRect.height(), dst->height(), srcRect.top, srcRect.bottom, src->height(), firstRow);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StretchTap& row = rows[i];
        const uint8_t* upper = src->row(row.first);
        const uint8_t* lower = src->row(row.second);
        uint8_t* out = dst->row(dstRect.top + firstRow + static_cast<int32_t>(i)) +
                       (static_cast<intptr_t>(dstRect.left) + firstColumn) * 4;
        for (const StretchTap& column : columns) {
            int32_t a[4], b[4];
            lerpPixel(upper + column.first * 4, upper + column.second * 4, column.weight, a);
            lerpPixel(lower + column.first * 4, lower + column.second * 4, column.weight, b);
            uint8_t result[4];
            for (int c = 0; c < 4; ++c) result[c] = static_cast<uint8_t>(a[c] + (b[c] - a[c]) * row.weight / 65536);
            if (result[3] != 0)
                std::memcpy(out, result, 4);
            else
                std::memcpy(out, &background, 4);
            out += 4;
        }
    }
}

} // namespace zt
