/*
 * Recovers alpha by comparing a picture drawn over black with the same one drawn over white, and
 * turns premultiplied colour into straight colour. Both recovery functions pass a per-pixel step
 * to one shared loop, which checks formats and sizes and works out the alpha; the step decides
 * what is written. The pictures are changed in place, and colour is divided through a reciprocal
 * table that is built once.
 */
#include "imaging/operations/alpha_recovery.h"

#include <algorithm>
#include <cstring>

#include "drawing/drawing_constants.h"
#include "foundation/core/assert.h"
#include "imaging/pictures/image_row_access.h"

namespace zt {

namespace {

ImageRowAccess rowsOf(Image* img, std::initializer_list<PixelFormat*> formats, const char* what) {
    ZT_ASSERT(img && std::find(formats.begin(), formats.end(), img->format()) != formats.end(),
              std::string(what) + " in an unexpected pixel format");
    ImageRowAccess access;
    ZT_ASSERT(access.init(img), std::string(what) + " is neither a row image nor a bitmap");
    return access;
}

void storeColor(uint8_t* p, Color c) {
    std::memcpy(p, &c, 4);
}

// Runs pixel (black picture's pixel, white picture's pixel, a) over both pictures, where a is
// the largest difference of the two plus 255.
template <typename F> void recover(Image* img, Image* white, std::initializer_list<PixelFormat*> formats, F pixel) {
    ImageRowAccess k = rowsOf(img, formats, "picture over black");
    ImageRowAccess h = rowsOf(white, {bgr24Format}, "picture over white");
    ZT_ASSERT(k.width == h.width && k.height == h.height, "pictures over black and white differ in size");
    for (int32_t y = 0; y < k.height; ++y) {
        uint8_t* p = k.rows[y];
        const uint8_t* q = h.rows[y];
        for (int32_t x = 0; x < k.width; ++x, p += 4, q += 3) {
            int32_t a = 0;
            // White shows through by 255 minus alpha and black adds nothing, so 100 over black and
            // 227 over white give 100 - 227 + 255 = 128. A channel brighter over black pushes a
            // past 255, so the steps must cap it.
            for (int c = 0; c < 3; ++c) a = std::max(a, p[c] - q[c] + 255);
            pixel(p, a);
        }
    }
}

void divideByAlpha(uint8_t* p, int32_t a) {
    // For a = 128 the factor is 510, and a colour of 100 becomes 100 * 510 / 256 = 199. Colour
    // must not exceed a, or the result no longer fits a byte.
    int32_t f = alphaReciprocals()[a];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * f / 256);
}

} // namespace

const std::array<int32_t, 256>& alphaReciprocals() {
    static const std::array<int32_t, 256> table = [] {
        std::array<int32_t, 256> t{};
        t[0] = 256;
        for (int32_t i = 1; i < 256; ++i) t[i] = 65280 / i;
        return t;
    }();
    return table;
}

void recoverAlpha(Image* img, Image* white) {
    recover(img, white, {bgra32Format, bgra32PremultipliedFormat}, [](uint8_t* p, int32_t a) {
        if (a == 0)
            storeColor(p, transparentColor);
        else
            p[3] = static_cast<uint8_t>(std::min(a, 255));
    });
}

void recoverAlphaUnpremultiplied(Image* img, Image* white, Color fill) {
    recover(img, white, {bgra32Format}, [fill](uint8_t* p, int32_t a) {
        if (a == 0) {
            storeColor(p, fill);
        } else if (a >= 255) {
            p[3] = 255;
        } else {
            // The white picture's channels are at most 255, so a is no smaller than any channel of
            // p and the quotients stay within a byte.
            divideByAlpha(p, a);
            p[3] = static_cast<uint8_t>(a);
        }
    });
}

void unpremultiplyImage(Image* img, Color fill) {
    ImageRowAccess access = rowsOf(img, {bgra32Format}, "picture to unpremultiply");
    for (int32_t y = 0; y < access.height; ++y) {
        uint8_t* p = access.rows[y];
        for (int32_t x = 0; x < access.width; ++x, p += 4) {
            if (p[3] == 0)
                storeColor(p, fill);
            else if (p[3] != 255)
                divideByAlpha(p, p[3]);
        }
    }
}

bool analyzeAlpha(Image* img, bool& allZero) {
    ImageRowAccess access = rowsOf(img, {bgra32Format, bgra32PremultipliedFormat}, "picture to analyse");
    allZero = true;
    for (int32_t y = 0; y < access.height; ++y) {
        const uint8_t* p = access.rows[y];
        for (int32_t x = 0; x < access.width; ++x, p += 4) {
            // This runs before the alpha test, so allZero is already false on the early return.
            // Colour without alpha also clears it, but the scan goes on.
            if (p[0] | p[1] | p[2] | p[3]) allZero = false;
            if (p[3] != 0) return true;
        }
    }
    return false;
}

} // namespace zt
