/*
 * Paints a translucent colour over picture pixels in place: the colour is premultiplied once, then
 * each pixel becomes that colour plus the share of its old value that shows through.
 * fillRectBlended settles clear and opaque colours first, and for the rest runs one loop for
 * 3-byte pixels and one for 32-bit pixels. fillRectFrame is four such fills, and
 * createBitmapForAlpha makes a picture in a format those loops accept.
 */
#include "drawing/fills/blended_fills.h"

#include <algorithm>

#include "foundation/core/assert.h"

namespace zt {

namespace {

uint32_t channelOf(Color color, int byteIndex) {
    return color >> (8 * byteIndex) & 0xFF;
}

} // namespace

Ref<Bitmap> createBitmapForAlpha(int32_t width, int32_t height, bool withAlpha) {
    return Bitmap::create(width, height, withAlpha ? bgra32PremultipliedFormat : bgr24Format);
}

void fillRectBlended(Bitmap* picture, const Rect& rect, Color color) {
    if (isTransparentColor(color)) return;
    if (isOpaqueColor(color)) {
        fillBitmapRect(picture, rect, color);
        return;
    }
    // The loops below step raw pixel pointers, so the cut to the picture has to come first.
    const Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, picture->width()),
                 std::min(rect.bottom, picture->height())};
    if (r.isEmpty()) return;
    const Color p = premultiplyColor(color);
    const uint32_t a = color >> 24;
    // With alpha 128, m is 127 and an old byte of 200 keeps 200 * 127 / 256 = 99. A premultiplied
    // channel is at most a, so the sums stay within 255 and cannot carry into the next channel.
    const uint32_t m = 255 - a;
    if (picture->format() == bgr24Format) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            uint8_t* pixel = picture->row(y) + 3 * r.left;
            for (int32_t x = r.left; x < r.right; ++x, pixel += 3)
                for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(channelOf(p, i) + pixel[i] * m / 256);
        }
        return;
    }
    ZT_ASSERT(picture->format() == bgra32PremultipliedFormat, "blended fill into a picture of another format");
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* pixel = picture->row32(y) + r.left;
        for (int32_t x = r.left; x < r.right; ++x, ++pixel) {
            const uint32_t old = *pixel;
            const uint32_t alpha = old >> 24;
            // A clear pixel takes p whole, so colour bits left in it do not reach the result.
            if (alpha == 0) {
                *pixel = p;
                continue;
            }
            uint32_t result = (a + (alpha * m >> 8)) << 24;
            for (int i = 0; i < 3; ++i) result |= (channelOf(p, i) + (channelOf(old, i) * m >> 8)) << (8 * i);
            *pixel = result;
        }
    }
}

void fillRectFrame(Bitmap* picture, const Rect& rect, int32_t dx, int32_t dy, Color color) {
    // The side bands start below the top band and end above the bottom one, so no corner is
    // blended twice as long as dx and dy are at most half the rectangle's width and height.
    fillRectBlended(picture, {rect.left, rect.top, rect.right, rect.top + dy}, color);
    fillRectBlended(picture, {rect.left, rect.top + dy, rect.left + dx, rect.bottom - dy}, color);
    fillRectBlended(picture, {rect.right - dx, rect.top + dy, rect.right, rect.bottom - dy}, color);
    fillRectBlended(picture, {rect.left, rect.bottom - dy, rect.right, rect.bottom}, color);
}

} // namespace zt
