/*
 * Fills rectangles and frames on small bitmaps of known content and compares single pixels with
 * values worked out by hand. The arithmetic under test premultiplies the colour by its alpha,
 * scales the old byte by (255 - alpha) / 256 rounded down, and adds the two. Alpha 0 and alpha 255
 * bypass that formula, and the pixel format matters just when real blending is left to do.
 */
#include "drawing/fills/blended_fills.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_main.h"

namespace zt {
namespace {

// Takes the bytes in memory order, so the colour 0xFF102030 corresponds to bgr(0x30, 0x20, 0x10).
Pixel24 bgr(uint8_t blue, uint8_t green, uint8_t red) {
    return {{blue, green, red}};
}

TEST(BlendedFills, PicturesForAlpha) {
    EXPECT_EQ(createBitmapForAlpha(3, 2, true)->format(), bgra32PremultipliedFormat);
    EXPECT_EQ(createBitmapForAlpha(3, 2, false)->format(), bgr24Format);
}

TEST(BlendedFills, TwentyFourBitPixels) {
    // 0x80FF8040 premultiplied: red 128, green 64, blue 32; the old bytes keep 127/256.
    struct Case {
        const char* name;
        Pixel24 before;
        Color color;
        Pixel24 after;
    };
    // Alpha 1 keeps 254/256 of the old byte: 200 becomes 198 and 100 becomes 99, plus 1 from the
    // white. The transparent row needs its own path, because the formula would keep 255/256 and
    // darken 9 to 8.
    const Case cases[] = {
        {"alpha 128 over black", bgr(0, 0, 0), 0x80FF8040, bgr(32, 64, 128)},
        {"alpha 128 over white", bgr(255, 255, 255), 0x80FF8040, bgr(32 + 126, 64 + 126, 128 + 126)},
        {"alpha 1", bgr(200, 100, 0), 0x01FFFFFF, bgr(1 + 198, 1 + 99, 1)},
        {"transparent", bgr(9, 8, 7), 0x00FFFFFF, bgr(9, 8, 7)},
        {"opaque", bgr(9, 8, 7), 0xFF102030, bgr(0x30, 0x20, 0x10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Bitmap> picture = Bitmap::create(2, 1, bgr24Format);
        picture->row24(0)[0] = c.before;
        picture->row24(0)[1] = c.before;
        // The rectangle starts at x 1, so pixel 0 shows that nothing is written left of it.
        fillRectBlended(picture.get(), {1, 0, 2, 1}, c.color);
        EXPECT_EQ(picture->row24(0)[0], c.before);
        EXPECT_EQ(picture->row24(0)[1], c.after);
    }
}

TEST(BlendedFills, PremultipliedPixels) {
    struct Case {
        const char* name;
        uint32_t before;
        Color color;
        uint32_t after;
    };
    // A pixel of alpha 0 counts as empty whatever its colour bytes hold; the plain formula would
    // add 255 * 127 >> 8 = 126 to them. For half alpha, 64 + (128 * 191 >> 8) = 159 = 0x9F and 64
    // + (64 * 191 >> 8) = 111 = 0x6F.
    const Case cases[] = {
        {"onto alpha 0: the premultiplied colour unchanged", 0x00FFFFFF, 0x80FF8040, 0x80804020},
        // Alpha 128 + 255 * 127 >> 8 = 254; blue 32 + 48 * 127 >> 8 = 55, and so on.
        {"onto an opaque pixel", 0xFF102030, 0x80FF8040, 0xFE874F37},
        {"onto half alpha", 0x80404040, 0x40FFFFFF, 0x9F6F6F6F},
        {"opaque replaces", 0x80404040, 0xFF010203, 0xFF010203},
        {"transparent leaves", 0x80404040, 0x00010203, 0x80404040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Bitmap> picture = Bitmap::create(1, 1, bgra32PremultipliedFormat);
        picture->row32(0)[0] = c.before;
        fillRectBlended(picture.get(), {0, 0, 1, 1}, c.color);
        EXPECT_EQ(picture->row32(0)[0], c.after);
    }
}

TEST(BlendedFills, CutToThePicture) {
    Ref<Bitmap> picture = Bitmap::create(3, 3, bgra32PremultipliedFormat);
    // Right and bottom are exclusive: this leaves x 0 and 1 of row 2, and the next rectangle,
    // starting at x 3, leaves nothing.
    fillRectBlended(picture.get(), {-5, 2, 2, 9}, 0x80FF0000);
    fillRectBlended(picture.get(), {3, 0, 9, 3}, 0x80FF0000);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(picture->row32(y)[x], y == 2 && x < 2 ? 0x80800000 : 0u) << x << y;
}

TEST(BlendedFills, OtherFormatsAreABrokenContract) {
    Ref<Bitmap> picture = Bitmap::create(2, 2, bgra32Format);
    EXPECT_ASSERTION(fillRectBlended(picture.get(), {0, 0, 2, 2}, 0x80FF0000), "another format");
    // What needs no blending works on any picture.
    fillRectBlended(picture.get(), {0, 0, 1, 1}, 0xFF00FF00);
    fillRectBlended(picture.get(), {0, 0, 2, 2}, 0x00FF0000);
    // Nothing remains of this rectangle inside the 2 x 2 picture, so its alpha of 128 does not
    // trigger the format assertion.
    fillRectBlended(picture.get(), {5, 5, 6, 6}, 0x80FF0000);
    EXPECT_EQ(picture->row32(0)[0], 0xFF00FF00);
    EXPECT_EQ(picture->row32(1)[1], 0u);
}

TEST(BlendedFills, FrameBands) {
    // A 2-wide, 1-high frame in a 6 x 5 picture: every band pixel blended once (a pixel blended
    // twice would show 128 + 128 * 127 / 256 = 191), the inside untouched.
    Ref<Bitmap> picture = Bitmap::create(6, 5, bgr24Format);
    fillRectFrame(picture.get(), {0, 0, 6, 5}, 2, 1, 0x80FFFFFF);
    const char* expected[] = {"######", "##..##", "##..##", "##..##", "######"};
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(picture->row24(y)[x].bytes[0], expected[y][x] == '#' ? 128 : 0) << x << ", " << y;

    // Bands higher than half the picture overlap in the middle row.
    Ref<Bitmap> low = Bitmap::create(2, 3, bgr24Format);
    // The top band takes rows 0 and 1, the bottom band rows 1 and 2. Row 1 is thus blended twice,
    // and the side bands must not add a third blend there.
    fillRectFrame(low.get(), {0, 0, 2, 3}, 1, 2, 0x80FFFFFF);
    EXPECT_EQ(low->row24(0)[0].bytes[0], 128);
    EXPECT_EQ(low->row24(1)[0].bytes[0], 191);
    EXPECT_EQ(low->row24(2)[1].bytes[0], 128);
}

} // namespace
} // namespace zt
