/*
 * Edits pixels in place, tests a picture for opacity and tiles one picture over another. The
 * in-place edits fetch row pointers through rowsOf, step four bytes per pixel and treat the fourth
 * byte as alpha. The opacity test instead converts copies of the rows, and tiling hands each cut
 * tile to the target's copyFrom. Setting alpha and deriving it from brightness report progress
 * before each row; a refusal ends them with the rows above already changed.
 */
#include "imaging/operations/picture_operations.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/core/assert.h"
#include "imaging/imaging_constants.h"
#include "imaging/pictures/image_row_access.h"
#include "imaging/pictures/row_image.h"

namespace zt {

namespace {

ImageRowAccess rowsOf(Image* picture, const char* what) {
    ImageRowAccess access;
    ZT_ASSERT(picture && access.init(picture), std::string(what) + " of a picture without rows");
    return access;
}

// Rectangles that do not overlap can give right below left or bottom below top; callers rely on
// loops that then do not run, or on isEmpty.
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

void greyscale(Image* picture, bool fade) {
    if (!picture || picture->bytesPerPixel() != 4) return;
    ImageRowAccess access = rowsOf(picture, "greyscale");
    for (int32_t y = 0; y < access.height; ++y) {
        uint8_t* p = access.rows[y];
        for (int32_t x = 0; x < access.width; ++x, p += 4) {
            // The sum is formed as int before a byte is stored, so it cannot wrap: at most 765 / 3
            // = 255.
            p[0] = p[1] = p[2] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
            if (fade) p[3] >>= 2;
        }
    }
}

// A tile phase brought into 0..size.
int64_t tilePhase(int64_t p, int64_t size) {
    // Both ends of the range can come back: with size 10, -25 gives -5 + 10 = 5, -20 gives 10 and
    // -10 gives 0.
    if (p < 0) return -p > size ? p % size + size : p + size;
    return p > size ? p % size : p;
}

} // namespace

void setAlphaInRect(Image* picture, const Rect& rect, uint8_t alpha) {
    ZT_ASSERT(picture && picture->bytesPerPixel() == 4, "setting alpha in a picture without 4-byte pixels");
    ImageRowAccess access = rowsOf(picture, "setting alpha");
    Rect r = intersect(rect, {0, 0, access.width, access.height});
    for (int32_t y = r.top; y < r.bottom; ++y) {
        // The height is positive whenever this division runs, since an empty intersection never
        // enters the loop.
        if (!picture->reportProgress(static_cast<double>(y - r.top) / r.height())) return;
        for (int32_t x = r.left; x < r.right; ++x) access.rows[y][4 * x + 3] = alpha;
    }
}

void greyscaleImage(Image* picture) {
    greyscale(picture, false);
}

void greyscaleFadedImage(Image* picture) {
    greyscale(picture, true);
}

bool isOpaqueImage(Image* picture) {
    if (!picture) return false;
    if (!picture->format()->hasAlpha()) return true;
    // Read through bgra32 so that any layout's alpha lands in the fourth byte.
    PixelConverter* converter = pixelFormatConverter(bgra32Format, picture->format());
    // One row in the picture's own layout and one in bgra32, reused for each line, so memory does
    // not grow with the height.
    std::vector<uint8_t> in(static_cast<std::size_t>(picture->width()) * picture->bytesPerPixel());
    std::vector<uint8_t> out(static_cast<std::size_t>(picture->width()) * 4);
    for (int32_t y = 0; y < picture->height(); ++y) {
        picture->readPixels(in.data(), static_cast<intptr_t>(in.size()) - 1, 0, 0, y, picture->width());
        converter->convertPixels(out.data(), in.data(), picture->width());
        for (std::size_t i = 3; i < out.size(); i += 4)
            if (out[i] != 255) return false;
    }
    return true;
}

void alphaFromBrightness(Image* picture) {
    ZT_ASSERT(picture && picture->format() == bgra32Format, "alpha from brightness needs a bgra32 picture");
    ImageRowAccess access = rowsOf(picture, "alpha from brightness");
    for (int32_t y = 0; y < access.height; ++y) {
        if (!picture->reportProgress(static_cast<double>(y) / access.height)) return;
        uint8_t* p = access.rows[y];
        for (int32_t x = 0; x < access.width; ++x, p += 4) {
            // Copied first because the differences below need all three original channels, which
            // the loop overwrites.
            int32_t b = p[0], g = p[1], r = p[2];
            p[3] = static_cast<uint8_t>(std::max({b, g, r}));
            int32_t e = std::abs(r - g), f = std::abs(g - b), h = std::abs(b - r);
            if (e + f == 0) {
                p[0] = imaging::greyBrightnessColour[0];
                p[1] = imaging::greyBrightnessColour[1];
                p[2] = imaging::greyBrightnessColour[2];
                continue;
            }
            // o / 255^3 is the share of the way each channel moves to white, shrinking as the
            // channels differ more. For r, g, b = 200, 100, 100 it is 155 x 255 x 155 / 16581375,
            // about 0.37, giving 220, 157, 157; pure red stays unchanged. The product with 255 -
            // p[c] can exceed 32 bits, hence int64_t.
            int64_t o = static_cast<int64_t>(255 - h) * (255 - f) * (255 - e);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (255 - p[c]) * o / 16581375);
        }
    }
    picture->reportProgress(1.0);
}

void tileImageRect(Image* dest, Image* source, const Rect& destRect, const Rect& sourceRect, const Rect& clipRect) {
    auto* out = imageAs<RowImage>(dest);
    ZT_ASSERT(out && source && out->bytesPerPixel() == 4 && source->bytesPerPixel() == 4,
              "tiling needs two pictures of 4-byte pixels");
    Rect clipped = intersect(destRect, clipRect);
    int64_t w = sourceRect.width(), h = sourceRect.height();
    if (clipped.isEmpty() || w <= 0 || h <= 0) return;
    // The loops start one tile before the phase, at or left of the clip edge. With destRect.left
    // 0, clipped.left 25 and w 10 the phase is 5, so x starts at 20 and the first tile is cut to
    // 25..30. Phase 0 starts a whole tile early, which the isEmpty test skips.
    int64_t phaseX = tilePhase(static_cast<int64_t>(destRect.left) - clipped.left, w);
    int64_t phaseY = tilePhase(static_cast<int64_t>(destRect.top) - clipped.top, h);
    for (int64_t y = clipped.top + phaseY - h; y < clipped.bottom; y += h) {
        for (int64_t x = clipped.left + phaseX - w; x < clipped.right; x += w) {
            Rect tile{static_cast<int32_t>(std::max<int64_t>(x, clipped.left)),
                      static_cast<int32_t>(std::max<int64_t>(y, clipped.top)),
                      static_cast<int32_t>(std::min<int64_t>(x + w, clipped.right)),
                      static_cast<int32_t>(std::min<int64_t>(y + h, clipped.bottom))};
            if (tile.isEmpty()) continue;
            // A tile cut at its left or top starts equally far into sourceRect, which keeps the
            // pattern aligned to destRect.
            out->copyFrom(tile, source, static_cast<int32_t>(sourceRect.left + tile.left - x),
                          static_cast<int32_t>(sourceRect.top + tile.top - y), copyPlain);
        }
    }
}

} // namespace zt
