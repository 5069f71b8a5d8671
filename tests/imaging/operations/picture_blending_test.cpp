#include "imaging/operations/picture_blending.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

Ref<Bitmap> filled(int32_t width, int32_t height, Color color) {
    Ref<Bitmap> picture = Bitmap::create(width, height, bgra32Format);
    fillBitmapRect(picture.get(), {0, 0, width, height}, color);
    return picture;
}

Color blended(Color under, Color over) {
    blendPixel(reinterpret_cast<uint8_t*>(&under), over);
    return under;
}

// The 2 x 2 source of the stretch cases: blue, green and red per pixel, all opaque.
Ref<Bitmap> twoByTwo() {
    return test::bitmapOf(bgra32Format, 2, 2,
                          {10, 200, 0, 255, 21, 100, 255, 255, //
                           30, 0, 7, 255, 41, 50, 8, 255});
}

Color bgr(int blue, int green, int red) {
    return makeColor(red, green, blue, 255);
}

void expectPixels(Bitmap* picture, const std::vector<std::vector<Color>>& rows) {
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            EXPECT_EQ(picture->row32(static_cast<int32_t>(y))[x], rows[y][x]) << x << ", " << y;
}

TEST(PictureBlending, UniformRects) {
    Ref<Bitmap> picture = filled(4, 3, 0x80102030);
    EXPECT_TRUE(isUniformRect(picture.get(), {0, 0, 4, 3}));
    picture->row32(2)[3] = 0x80102031;
    EXPECT_FALSE(isUniformRect(picture.get(), {0, 0, 4, 3}));
    EXPECT_TRUE(isUniformRect(picture.get(), {0, 0, 3, 3}));
    EXPECT_TRUE(isUniformRect(picture.get(), {3, 2, 9, 9})); // cut to the one pixel
    EXPECT_FALSE(isUniformRect(picture.get(), {1, 1, 1, 2}));
    EXPECT_FALSE(isUniformRect(picture.get(), {4, 0, 6, 3}));
}

TEST(PictureBlending, FillRectArgb) {
    const Color under = 0x80406080;
    struct Case {
        Color color;
        Color inside;
    };
    const Case cases[] = {
        {0x00FFFFFF, under},                      // alpha 0: nothing
        {0xFF123456, 0xFF123456},                 // opaque: stored as it is
        {0x80FF0000, blended(under, 0x80FF0000)}, // half: blended
        {0x01000000, blended(under, 0x01000000)},
    };
    for (const Case& c : cases) {
        Ref<Bitmap> picture = filled(3, 2, under);
        fillRectArgb(picture.get(), {1, -4, 9, 1}, c.color);
        expectPixels(picture.get(), {{under, c.inside, c.inside}, {under, under, under}});
    }
    // A row image takes the opaque fill too.
    Ref<WrappedImage> rows = test::rowImageOf(bgra32Format, 2, 1, Bytes(8, 0));
    fillRectArgb(rows.get(), {1, 0, 2, 1}, 0xFF010203);
    EXPECT_EQ(test::pictureBytes(rows.get()), (Bytes{0, 0, 0, 0, 3, 2, 1, 255}));
    EXPECT_ASSERTION(fillRectArgb(test::bitmapOf(rgba32Format, 1, 1, Bytes(4, 0)).get(), {0, 0, 1, 1}, 0xFF000000),
                     "bgra32");
}

TEST(PictureBlending, BlendImageRectCutByTheClip) {
    Ref<Bitmap> source = Bitmap::create(3, 3, bgra32Format);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) source->row32(y)[x] = makeColor(x, y, 100, 255);
    source->row32(1)[1] = makeColor(0, 0, 0, 128);
    const Color under = 0xFF808080;
    Ref<Bitmap> dest = filled(5, 4, under);
    // Source (1, 0) lands on (2, 1); the clip keeps columns 3..4 and rows 1..2.
    blendImageRect(dest.get(), source.get(), 2, 1, 2, 3, 1, 0, {3, 0, 9, 3});
    const Color u = under;
    expectPixels(dest.get(), {{u, u, u, u, u},
                              {u, u, u, makeColor(2, 0, 100, 255), u},
                              {u, u, u, makeColor(2, 1, 100, 255), u},
                              {u, u, u, u, u}});
    dest = filled(5, 4, under);
    blendImageRect(dest.get(), source.get(), 0, 0, 3, 3, 0, 0, {0, 0, 5, 4});
    EXPECT_EQ(dest->row32(1)[1], blended(under, makeColor(0, 0, 0, 128)));
    EXPECT_ASSERTION(blendImageRect(dest.get(), source.get(), 0, 0, 3, 3, 1, 0, {0, 0, 5, 4}), "outside the source");
}

TEST(PictureBlending, StretchTwoByTwoToThreeByThree) {
    // Offsets 0, 1, 2 read source positions 0, 0.5 and 1: the middle weights are 32 768, and
    // (p1 - p0) x weight / 65 536 truncates toward zero (the centre's green, 150 - 62.5, is 88, not 87).
    Ref<Bitmap> dest = Bitmap::create(3, 3, bgra32Format);
    stretchBlendRect(dest.get(), twoByTwo().get(), {0, 0, 3, 3}, {0, 0, 2, 2}, {0, 0, 3, 3});
    expectPixels(dest.get(), {{bgr(10, 200, 0), bgr(15, 150, 127), bgr(21, 100, 255)},
                              {bgr(20, 100, 3), bgr(25, 88, 67), bgr(31, 75, 132)},
                              {bgr(30, 0, 7), bgr(35, 25, 7), bgr(41, 50, 8)}});

    // The clip keeps the stretch's alignment: columns 1..2 as above, column 0 untouched.
    Ref<Bitmap> clipped = Bitmap::create(3, 3, bgra32Format);
    stretchBlendRect(clipped.get(), twoByTwo().get(), {0, 0, 3, 3}, {0, 0, 2, 2}, {1, 1, 9, 9});
    EXPECT_EQ(clipped->row32(0)[1], 0u);
    EXPECT_EQ(clipped->row32(1)[0], 0u);
    EXPECT_EQ(clipped->row32(1)[1], bgr(25, 88, 67));
    EXPECT_EQ(clipped->row32(2)[2], bgr(41, 50, 8));
}

TEST(PictureBlending, StretchToFiveByOneAndOneWide) {
    // Positions 0, 0.25, 0.5, 0.75, 1 of the top row; a destination one pixel high reads row 0.
    Ref<Bitmap> wide = Bitmap::create(5, 1, bgra32Format);
    stretchBlendRect(wide.get(), twoByTwo().get(), {0, 0, 5, 1}, {0, 0, 2, 2}, {0, 0, 5, 1});
    expectPixels(wide.get(),
                 {{bgr(10, 200, 0), bgr(12, 175, 63), bgr(15, 150, 127), bgr(18, 125, 191), bgr(21, 100, 255)}});

    // One pixel wide: column 0 only, the rows stretched.
    Ref<Bitmap> tall = Bitmap::create(1, 3, bgra32Format);
    stretchBlendRect(tall.get(), twoByTwo().get(), {0, 0, 1, 3}, {0, 0, 2, 2}, {0, 0, 1, 3});
    expectPixels(tall.get(), {{bgr(10, 200, 0)}, {bgr(20, 100, 3)}, {bgr(30, 0, 7)}});

    // Weights round: 3 columns over 4 read 0, 2/3 (43 691 / 65 536: 43 690 would give 169), 4/3
    // (21 845: 255 - 84.998 truncates to 171) and 2.
    Ref<Bitmap> row = test::bitmapOf(bgra32Format, 3, 1, {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255});
    Ref<Bitmap> four = Bitmap::create(4, 1, bgra32Format);
    stretchBlendRect(four.get(), row.get(), {0, 0, 4, 1}, {0, 0, 3, 1}, {0, 0, 4, 1});
    expectPixels(four.get(), {{bgr(0, 0, 0), bgr(170, 170, 170), bgr(171, 171, 171), bgr(0, 0, 0)}});
}

TEST(PictureBlending, StretchBlendsAndStaysInside) {
    // Half-transparent source pixels are blended onto what is there.
    Ref<Bitmap> source = test::bitmapOf(bgra32Format, 1, 1, {0, 0, 255, 128});
    Ref<Bitmap> dest = filled(4, 4, 0xFF000080);
    stretchBlendRect(dest.get(), source.get(), {1, 1, 3, 3}, {0, 0, 1, 1}, {-9, -9, 99, 99});
    const Color u = 0xFF000080, b = blended(u, makeColor(255, 0, 0, 128));
    expectPixels(dest.get(), {{u, u, u, u}, {u, b, b, u}, {u, b, b, u}, {u, u, u, u}});

    // A destination past the picture's edge, and source columns past the source's edge, which
    // repeat the last one.
    Ref<Bitmap> edge = Bitmap::create(2, 2, bgra32Format);
    stretchBlendRect(edge.get(), twoByTwo().get(), {1, -1, 4, 2}, {1, 0, 3, 2}, {0, 0, 2, 2});
    expectPixels(edge.get(), {{0, bgr(31, 75, 132)}, {0, bgr(41, 50, 8)}});
    // A source rectangle wholly past the picture reads its last pixel.
    Ref<Bitmap> past = Bitmap::create(2, 1, bgra32Format);
    stretchBlendRect(past.get(), twoByTwo().get(), {0, 0, 2, 1}, {5, 5, 6, 6}, {0, 0, 2, 1});
    expectPixels(past.get(), {{bgr(41, 50, 8), bgr(41, 50, 8)}});

    // Empty rectangles draw nothing.
    Ref<Bitmap> empty = Bitmap::create(2, 2, bgra32Format);
    stretchBlendRect(empty.get(), twoByTwo().get(), {0, 0, 2, 2}, {0, 0, 0, 2}, {0, 0, 2, 2});
    stretchBlendRect(empty.get(), twoByTwo().get(), {0, 0, 2, 2}, {-3, 0, -1, 2}, {0, 0, 2, 2});
    stretchBlendRect(empty.get(), twoByTwo().get(), {0, 0, 2, 0}, {0, 0, 2, 2}, {0, 0, 2, 2});
    EXPECT_EQ(test::pictureBytes(empty.get()), Bytes(16, 0));
}

} // namespace
} // namespace zt
