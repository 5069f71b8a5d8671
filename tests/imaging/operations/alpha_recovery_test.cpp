/*
 * Checks how alpha is recovered from two renderings of the same picture, one over black and one
 * over white, and how colours are then divided by it. The picture over black is changed in place
 * and receives the alpha; the one over white is only compared with it. The last tests cover the
 * division on its own and the scan for alpha in use.
 */
#include "imaging/operations/alpha_recovery.h"

#include <gtest/gtest.h>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Three pixels: half covered (black 10, 20, 30 over white 200, 210, 220), opaque, and absent.
const Bytes overBlack{10, 20, 30, 0, 40, 50, 60, 0, 0, 0, 0, 0};
const Bytes overWhite{200, 210, 220, 40, 50, 60, 255, 255, 255};
constexpr Color fill = 0x11223344;

TEST(RecoverAlpha, AlphaFromTheLargestDifference) {
    for (PixelFormat* format : {bgra32Format, bgra32PremultipliedFormat}) {
        SCOPED_TRACE(format->name());
        Ref<WrappedImage> img = test::rowImageOf(format, 3, 1, overBlack);
        Ref<WrappedImage> white = test::rowImageOf(bgr24Format, 3, 1, overWhite);
        // Alpha is 255 minus the difference between the renderings: 255 - (200 - 10) = 65. Equal
        // pixels give 255, and black against white gives 0. The colours stay as they were over
        // black.
        recoverAlpha(img.get(), white.get());
        EXPECT_EQ(test::pictureBytes(img.get()), (Bytes{10, 20, 30, 65, 40, 50, 60, 255, 0, 0, 0, 0}));
    }
}

TEST(RecoverAlpha, UnpremultipliedDividesAndFills) {
    Ref<WrappedImage> img = test::rowImageOf(bgra32Format, 3, 1, overBlack);
    Ref<WrappedImage> white = test::rowImageOf(bgr24Format, 3, 1, overWhite);
    recoverAlphaUnpremultiplied(img.get(), white.get(), fill);
    // f = 65280 div 65 = 1004: 10 x 1004 div 256 = 39.
    EXPECT_EQ(test::pictureBytes(img.get()), (Bytes{39, 78, 117, 65, 40, 50, 60, 255, 0x44, 0x33, 0x22, 0x11}));
}

TEST(RecoverAlpha, FormatsAndSizesAreChecked) {
    Ref<WrappedImage> img = test::rowImageOf(bgra32Format, 3, 1, overBlack);
    Ref<WrappedImage> white = test::rowImageOf(bgr24Format, 3, 1, overWhite);
    EXPECT_ASSERTION(recoverAlpha(white.get(), white.get()), "format");
    EXPECT_ASSERTION(recoverAlpha(img.get(), img.get()), "format");
    EXPECT_ASSERTION(recoverAlpha(img.get(), createWrappedBitmap(2, 1, bgr24Format).get()), "size");
    Ref<WrappedImage> premultiplied = test::rowImageOf(bgra32PremultipliedFormat, 3, 1, overBlack);
    // Only this variant refuses premultiplied pixels, since it divides the colours itself.
    EXPECT_ASSERTION(recoverAlphaUnpremultiplied(premultiplied.get(), white.get(), fill), "format");
}

TEST(UnpremultiplyImage, DividesByAlpha) {
    Ref<WrappedImage> img = test::rowImageOf(bgra32Format, 3, 1, {64, 64, 64, 128, 1, 2, 3, 255, 9, 9, 9, 0});
    unpremultiplyImage(img.get(), fill);
    EXPECT_EQ(test::pictureBytes(img.get()), (Bytes{127, 127, 127, 128, 1, 2, 3, 255, 0x44, 0x33, 0x22, 0x11}));
    // Entries are 65280 div alpha, so 128 gives 510 and 64 x 510 div 256 = 127. Entry 0 is 256, a
    // factor of one, which avoids a division by zero.
    EXPECT_EQ(alphaReciprocals()[0], 256);
    EXPECT_EQ(alphaReciprocals()[128], 510);
}

TEST(AnalyzeAlpha, ColourWithoutAlphaIsNotAllZero) {
    struct Case {
        Bytes pixels;
        bool result, allZero;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, false, true},
        {{0, 0, 5, 0, 0, 0, 0, 0}, false, false},
        {{0, 0, 0, 0, 0, 0, 0, 1}, true, false},
        {{0, 0, 0, 1, 7, 7, 7, 7}, true, false},
    };
    for (const Case& c : cases) {
        Ref<WrappedImage> img = test::rowImageOf(bgra32Format, 1, 2, c.pixels);
        // Starts false, so the first case passes only if the call sets it.
        bool allZero = false;
        EXPECT_EQ(analyzeAlpha(img.get(), allZero), c.result);
        EXPECT_EQ(allZero, c.allZero);
    }
}

} // namespace
} // namespace zt
