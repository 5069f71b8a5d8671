/*
 * Checks tiling, alpha, greyscale and brightness operations on pictures small enough to work out
 * by hand. The tests build pictures from literal values, run an operation in place or onto a
 * target, and compare single pixels or the whole byte list. In the alpha and greyscale test one
 * picture is changed step by step, so later expectations depend on the earlier calls. Pixel
 * formats an operation does not take are expected to end in an assertion.
 */
#include "imaging/operations/picture_operations.h"

#include <gtest/gtest.h>

#include "imaging/imaging_constants.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(TileImageRect, TilesAlignedToTheDestinationCorner) {
    // A 10 x 10 source whose pixel (x, y) has blue x and green y, alpha 255.
    Ref<WrappedImage> source = createWrappedBitmap(10, 10, bgra32Format);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) source->row32(y)[x] = makeColor(0, y, x, 255);
    Ref<WrappedImage> dest = createWrappedBitmap(30, 30, bgra32Format);
    tileImageRect(dest.get(), source.get(), {5, 5, 30, 30}, {0, 0, 10, 10}, {0, 0, 20, 20});
    struct Case {
        int32_t x, y;
        Color expected;
    };
    const Case cases[] = {
        {4, 4, 0},                       // before the destination rectangle
        {5, 5, makeColor(0, 0, 0, 255)}, // the first tile's corner
        {14, 5, makeColor(0, 0, 9, 255)},
        {15, 15, makeColor(0, 0, 0, 255)}, // the tile at 15, cut at 20
        {19, 12, makeColor(0, 7, 4, 255)},
        {20, 15, 0}, // clipped
        {5, 20, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(dest->row32(c.y)[c.x], c.expected) << c.x << ", " << c.y;

    // A clip that starts inside a tile keeps the tiles' alignment.
    Ref<WrappedImage> shifted = createWrappedBitmap(30, 30, bgra32Format);
    // Target pixel (12, 13) is 7 right and 8 down from the corner (5, 5), so it shows source pixel
    // (7, 8). Starting the tile at the clip's corner instead would give source pixel (0, 0).
    tileImageRect(shifted.get(), source.get(), {5, 5, 30, 30}, {0, 0, 10, 10}, {12, 13, 30, 30});
    EXPECT_EQ(shifted->row32(13)[12], makeColor(0, 8, 7, 255));
    EXPECT_EQ(shifted->row32(13)[11], 0u);
    Ref<WrappedImage> grey = createWrappedBitmap(3, 3, grey8Format);
    EXPECT_ASSERTION(tileImageRect(grey.get(), source.get(), {0, 0, 3, 3}, {0, 0, 2, 2}, {0, 0, 3, 3}), "4-byte");
}

TEST(PictureOperations, AlphaGreyscaleAndOpacity) {
    Ref<WrappedImage> picture =
        test::rowImageOf(bgra32Format, 2, 2, {10, 20, 60, 255, 0, 0, 0, 255, 3, 3, 4, 128, 9, 9, 9, 8});
    EXPECT_TRUE(isOpaqueImage(test::rowImageOf(bgr24Format, 1, 1, {1, 2, 3}).get()));
    EXPECT_FALSE(isOpaqueImage(picture.get()));
    EXPECT_FALSE(isOpaqueImage(nullptr));
    // Only column 0 of row 1 lies inside both the rectangle and the 2 x 2 picture, so byte 11
    // becomes 255 while byte 15, the alpha of pixel (1, 1), keeps its 8.
    setAlphaInRect(picture.get(), {-4, 1, 1, 9}, 255);
    EXPECT_EQ(test::pictureBytes(picture.get())[11], 255);
    EXPECT_EQ(test::pictureBytes(picture.get())[15], 8);
    EXPECT_TRUE(isOpaqueImage(test::rowImageOf(rgba32Format, 1, 1, {1, 2, 3, 255}).get()));
    EXPECT_FALSE(isOpaqueImage(test::rowImageOf(channel8Format, 1, 1, {254}).get()));

    // Colour becomes the mean of the three channels and alpha a quarter, both rounded down: (10 +
    // 20 + 60) / 3 = 30 and 255 / 4 = 63. The third pixel's alpha is 63 because of the
    // setAlphaInRect call above.
    greyscaleFadedImage(picture.get());
    EXPECT_EQ(test::pictureBytes(picture.get()), (Bytes{30, 30, 30, 63, 0, 0, 0, 63, 3, 3, 3, 63, 9, 9, 9, 2}));
    Ref<WrappedImage> rgb = test::rowImageOf(bgr24Format, 1, 1, {1, 2, 6});
    greyscaleImage(rgb.get());
    EXPECT_EQ(test::pictureBytes(rgb.get()), (Bytes{1, 2, 6}));
    EXPECT_ASSERTION(setAlphaInRect(rgb.get(), {0, 0, 1, 1}, 0), "4-byte");
}

TEST(AlphaFromBrightness, SaturationLightensAndGreyGetsTheFixedColour) {
    // The alpha of 7 in the source must not survive, since alpha is recomputed from the colour.
    Ref<WrappedImage> picture = test::rowImageOf(bgra32Format, 2, 1, {0, 0, 255, 7, 80, 80, 80, 7});
    alphaFromBrightness(picture.get());
    // Pure red: e = 255, so o = 0 and the colour stays; alpha is the brightest channel.
    EXPECT_EQ(test::pictureBytes(picture.get()),
              (Bytes{0, 0, 255, 255, imaging::greyBrightnessColour[0], imaging::greyBrightnessColour[1],
                     imaging::greyBrightnessColour[2], 80}));
    Ref<WrappedImage> soft = test::rowImageOf(bgra32Format, 1, 1, {100, 110, 120, 0});
    alphaFromBrightness(soft.get());
    // e = f = 10, g = 20: o = 245 x 245 x 235; blue 100 + 155 x o div 255^3 = 231.
    EXPECT_EQ(test::pictureBytes(soft.get()), (Bytes{231, 233, 234, 120}));
    EXPECT_ASSERTION(alphaFromBrightness(test::rowImageOf(rgba32Format, 1, 1, {0, 0, 0, 0}).get()), "bgra32");
}

} // namespace
} // namespace zt
