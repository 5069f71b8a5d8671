#include "imaging/operations/picture_blending.h"

#include <algorithm>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/text/numbers.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/image_row_access.h"
#include "imaging/pictures/row_image.h"

namespace zt {

namespace {

constexpr int32_t weightOne = 65536;

ImageRowAccess rowsOf(Image* picture) {
    ImageRowAccess access;
    ZT_ASSERT(picture && picture->format() == bgra32Format && access.init(picture),
              "32-bit blending on a picture that is not a bgra32 Bitmap or RowImage");
    return access;
}

const Color* colorRow(const ImageRowAccess& access, int32_t y) {
    return reinterpret_cast<const Color*>(access.rows[y]);
}

Rect boundsOf(const ImageRowAccess& access) {
    return {0, 0, access.width, access.height};
}

// The two source positions a destination position reads and the weight of the second.
struct Tap {
    int32_t first;
    int32_t second;
    uint16_t weight;
};

// Taps for destination positions from..to-1 of a side that starts at destStart and is destSize
// long, over the source side of sourceSize from sourceStart: offset i reads source position
// i x (sourceSize - 1) / (destSize - 1), both neighbours clamped to 0..last.
void mapAxis(std::vector<Tap>& taps, int32_t from, int32_t to, int32_t destStart, int32_t destSize, int32_t sourceStart,
             int32_t sourceSize, int32_t last) {
    taps.resize(static_cast<std::size_t>(to - from));
    for (int32_t d = from; d < to; ++d) {
        int64_t whole = 0, weight = 0;
        if (destSize > 1) {
            const int64_t position = (int64_t{d} - destStart) * (sourceSize - 1), span = destSize - 1;
            whole = position / span;
            weight = roundedQuotient(position % span * weightOne, span);
            // A fraction that rounds up to a whole step reads the next position alone.
            if (weight == weightOne) {
                ++whole;
                weight = 0;
            }
        }
        const int64_t n = sourceStart + whole;
        taps[static_cast<std::size_t>(d - from)] = {static_cast<int32_t>(std::clamp<int64_t>(n, 0, last)),
                                                    static_cast<int32_t>(std::clamp<int64_t>(n + 1, 0, last)),
                                                    static_cast<uint16_t>(weight)};
    }
}

// a + (b - a) x weight / 65 536, the division truncating toward zero: the magnitude of the step
// is the high half of a 16 x 16-bit product, which vector units compute directly.
uint8_t lerpByte(uint8_t a, uint8_t b, uint16_t weight) {
    const bool down = b < a;
    const auto difference = static_cast<uint16_t>(down ? a - b : b - a);
    const auto step = static_cast<uint16_t>(static_cast<uint32_t>(difference) * weight >> 16);
    return static_cast<uint8_t>(down ? a - step : a + step);
}

// The stretch of one source row: each column's two pixels gathered, then interpolated byte by
// byte with the column's weight (repeated for its four bytes in byteWeights).
void stretchRow(Color* out, const Color* row, const std::vector<Tap>& columns, const uint16_t* byteWeights,
                Color* firsts, Color* seconds) {
    const std::size_t count = columns.size();
    for (std::size_t k = 0; k < count; ++k) {
        firsts[k] = row[columns[k].first];
        seconds[k] = row[columns[k].second];
    }
    const auto* a = reinterpret_cast<const uint8_t*>(firsts);
    const auto* b = reinterpret_cast<const uint8_t*>(seconds);
    auto* to = reinterpret_cast<uint8_t*>(out);
    for (std::size_t i = 0; i < 4 * count; ++i) to[i] = lerpByte(a[i], b[i], byteWeights[i]);
}

// Two stretched rows interpolated with one weight.
void lerpRows(Color* out, const Color* upper, const Color* lower, std::size_t count, uint16_t weight) {
    const auto* a = reinterpret_cast<const uint8_t*>(upper);
    const auto* b = reinterpret_cast<const uint8_t*>(lower);
    auto* to = reinterpret_cast<uint8_t*>(out);
    for (std::size_t i = 0; i < 4 * count; ++i) to[i] = lerpByte(a[i], b[i], weight);
}

} // namespace

bool isUniformRect(Image* picture, const Rect& rect) {
    const ImageRowAccess access = rowsOf(picture);
    Rect area;
    if (!intersectRect(area, rect, boundsOf(access))) return false;
    const Color first = colorRow(access, area.top)[area.left];
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const Color* row = colorRow(access, y);
        if (std::any_of(row + area.left, row + area.right, [first](Color c) { return c != first; })) return false;
    }
    return true;
}

void fillRectArgb(Image* picture, const Rect& rect, Color color) {
    if (isTransparentColor(color)) return;
    const ImageRowAccess access = rowsOf(picture);
    Rect area;
    if (!intersectRect(area, rect, boundsOf(access))) return;
    if (isOpaqueColor(color)) {
        if (auto* bitmap = imageAs<Bitmap>(picture))
            fillBitmapRect(bitmap, area, color);
        else
            imageAs<RowImage>(picture)->fillRect(area, color);
        return;
    }
    for (int32_t y = area.top; y < area.bottom; ++y)
        blendPixelRun(access.rows[y] + 4 * static_cast<intptr_t>(area.left), color, area.width());
}

void blendImageRect(Image* dest, Image* source, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                    int32_t sourceY, const Rect& clip) {
    const ImageRowAccess to = rowsOf(dest), from = rowsOf(source);
    Rect area;
    const Rect placed{x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + width, INT32_MAX)),
                      static_cast<int32_t>(std::min<int64_t>(int64_t{y} + height, INT32_MAX))};
    if (!intersectRect(area, placed, clip) || !intersectRect(area, area, boundsOf(to))) return;
    const int64_t left = int64_t{area.left} - x + sourceX, top = int64_t{area.top} - y + sourceY;
    ZT_ASSERT(left >= 0 && top >= 0 && left + area.width() <= from.width && top + area.height() <= from.height,
              "blending source pixels from outside the source");
    for (int32_t r = area.top; r < area.bottom; ++r)
        blendPixels(to.rows[r] + 4 * static_cast<intptr_t>(area.left),
                    colorRow(from, static_cast<int32_t>(top + r - area.top)) + left, area.width());
}

void stretchBlendRect(Image* dest, Image* source, const Rect& destRect, const Rect& sourceRect, const Rect& clip) {
    const ImageRowAccess to = rowsOf(dest), from = rowsOf(source);
    Rect area;
    if (!intersectRect(area, destRect, clip) || !intersectRect(area, area, boundsOf(to)) || sourceRect.isEmpty())
        return;
    const int32_t lastColumn = std::min(from.width, sourceRect.right) - 1;
    const int32_t lastRow = std::min(from.height, sourceRect.bottom) - 1;
    if (lastColumn < 0 || lastRow < 0) return;

    // Positions and weights once per call; every row reuses the column taps.
    std::vector<Tap> columns, rows;
    mapAxis(columns, area.left, area.right, destRect.left, destRect.width(), sourceRect.left, sourceRect.width(),
            lastColumn);
    mapAxis(rows, area.top, area.bottom, destRect.top, destRect.height(), sourceRect.top, sourceRect.height(), lastRow);

    // The current destination row's two source rows, interpolated across; when enlarging, a pair
    // serves several destination rows, and the lower row of one pair is the upper of the next.
    const std::size_t count = columns.size();
    std::vector<uint16_t> byteWeights(4 * count);
    for (std::size_t i = 0; i < byteWeights.size(); ++i) byteWeights[i] = columns[i / 4].weight;
    std::vector<Color> buffers(5 * count);
    Color* upper = buffers.data();
    Color* lower = upper + count;
    Color* blended = lower + count;
    Color* firsts = blended + count;
    Color* seconds = firsts + count;
    int32_t upperRow = -1, lowerRow = -1;
    for (int32_t r = area.top; r < area.bottom; ++r) {
        const Tap& row = rows[static_cast<std::size_t>(r - area.top)];
        if (row.first == lowerRow) {
            std::swap(upper, lower);
            std::swap(upperRow, lowerRow);
        }
        if (row.first != upperRow) {
            stretchRow(upper, colorRow(from, row.first), columns, byteWeights.data(), firsts, seconds);
            upperRow = row.first;
        }
        const Color* out = upper;
        if (row.weight != 0) {
            if (row.second != lowerRow) {
                stretchRow(lower, colorRow(from, row.second), columns, byteWeights.data(), firsts, seconds);
                lowerRow = row.second;
            }
            lerpRows(blended, upper, lower, count, row.weight);
            out = blended;
        }
        blendPixels(to.rows[r] + 4 * static_cast<intptr_t>(area.left), out, static_cast<int32_t>(count));
    }
}

} // namespace zt
