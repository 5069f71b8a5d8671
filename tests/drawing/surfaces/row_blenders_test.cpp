/*
 * Holds the row blenders to a single integer rule, first with pixels worked out by hand and then
 * with random rows compared against a slow reference. Picture blends take a destination rectangle
 * and a source point, and assert when these do not fit. Colour fills cut their rectangle to the
 * picture instead. Levels run from 0 to 256, where 256 means full strength.
 */
#include "drawing/surfaces/row_blenders.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// The rule itself, one byte at a time: c + f x (s - c) / 256, truncated toward zero.
uint8_t referenceByte(int c, int s, int f) {
    // Multiplies before dividing and relies on integer division dropping the fraction toward zero.
    // For c = 100, s = 99 and f = 128 the step is -128 / 256 = 0 and the byte stays 100; an
    // arithmetic right shift would round down to -1 and give 99.
    return static_cast<uint8_t>(c + f * (s - c) / 256);
}

struct BlendCase {
    Bytes dst;
    Bytes src;
    int32_t level;
    Bytes expected;
    const char* what;
};

using Blender = void (*)(RowImage* dst, RowImage* src, const Rect& rect, int32_t srcX, int32_t srcY, int32_t level);

// Each case blends one source pixel in sourceFormat onto one bgr24 pixel.
template <std::size_t N> void expectBlends(Blender blend, PixelFormat* sourceFormat, const BlendCase (&cases)[N]) {
    for (const BlendCase& c : cases) {
        Ref<WrappedImage> dst = test::rowImageOf(bgr24Format, 1, 1, c.dst);
        Ref<WrappedImage> src = test::rowImageOf(sourceFormat, 1, 1, c.src);
        blend(dst.get(), src.get(), {0, 0, 1, 1}, 0, 0, c.level);
        EXPECT_EQ(test::pictureBytes(dst.get()), c.expected) << c.what;
    }
}

TEST(BlendImageWithAlpha, HandWorkedPixels) {
    // The level scales the alpha first, and that weight then moves each channel. With weight 255,
    // a channel falling from 255 to 0 moves by 255 x 255 / 256 = 254 and stops at 1, so even an
    // opaque source does not quite replace the pixel.
    const BlendCase cases[] = {
        {{0, 0, 0}, {255, 255, 255, 255}, 256, {254, 254, 254}, "an opaque source weighs 255/256"},
        {{0, 0, 0}, {200, 100, 50, 128}, 300, {100, 50, 25}, "levels above 256 use the alpha as it is"},
        {{0, 0, 0}, {255, 0, 255, 255}, 128, {126, 0, 126}, "weight 255 x 128 / 256 = 127"},
        {{9, 8, 7}, {255, 255, 255, 255}, 0, {9, 8, 7}, "level 0 leaves the pixel"},
        {{9, 8, 7}, {255, 255, 255, 0}, 256, {9, 8, 7}, "alpha 0 leaves the pixel"},
        {{9, 8, 7}, {255, 255, 255, 1}, 255, {9, 8, 7}, "1 x 255 / 256 is weight 0"},
        {{255, 100, 0}, {0, 99, 0, 255}, 256, {1, 100, 0}, "falling channels truncate toward zero"},
        {{100, 200, 50}, {99, 0, 51, 128}, 256, {100, 100, 50}, "half a step down is no step"},
    };
    expectBlends(blendImageWithAlpha, bgra32Format, cases);
}

TEST(BlendImageConstant, HandWorkedPixels) {
    // Here the level is the weight itself. It can reach 256, so a full blend gives exactly the
    // source, which a weight taken from an 8-bit alpha cannot do.
    const BlendCase cases[] = {
        {{0, 255, 40}, {255, 0, 40}, 128, {127, 128, 40}, "127.5 up is 127, 127.5 down is 128"},
        {{0, 0, 0}, {255, 255, 255}, 255, {254, 254, 254}, "level 255"},
        {{0, 0, 0}, {255, 255, 255}, 256, {255, 255, 255}, "level 256 reaches the source"},
        {{5, 6, 7}, {255, 255, 255}, 0, {5, 6, 7}, "level 0"},
        {{200, 200, 200}, {0, 199, 201}, 1, {200, 200, 200}, "small steps vanish both ways"},
    };
    expectBlends(blendImageConstant, bgr24Format, cases);
}

TEST(RowBlenders, RectanglesAndSourcePointsLineUp) {
    // 3 x 2 destination, 2 x 2 source; the rectangle (1, 0, 3, 1) takes source column 1 onward.
    Ref<WrappedImage> dst = test::rowImageOf(bgr24Format, 3, 2, Bytes(18, 0));
    Ref<WrappedImage> src = test::rowImageOf(bgr24Format, 2, 2, {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40});
    // The rectangle is one column wide and two rows high, so source pixels 20 and 40 land in
    // destination column 1. The pictures differ in width, so a mistake in either one's row step
    // would show in the second row.
    blendImageConstant(dst.get(), src.get(), {1, 0, 2, 2}, 1, 0, 256);
    EXPECT_EQ(test::pictureBytes(dst.get()), (Bytes{0, 0, 0, 20, 20, 20, 0, 0, 0, 0, 0, 0, 40, 40, 40, 0, 0, 0}));
}

TEST(RowBlenders, TheFourAssertionsInOrder) {
    Ref<WrappedImage> dst = test::rowImageOf(bgr24Format, 4, 4, Bytes(48, 0));
    Ref<WrappedImage> src32 = test::rowImageOf(bgra32Format, 2, 2, Bytes(16, 0));
    Ref<WrappedImage> src24 = test::rowImageOf(bgr24Format, 2, 2, Bytes(12, 0));
    for (bool alpha : {true, false}) {
        const auto blend = [&](const Rect& rect, int32_t x, int32_t y) {
            if (alpha)
                blendImageWithAlpha(dst.get(), src32.get(), rect, x, y, 256);
            else
                blendImageConstant(dst.get(), src24.get(), rect, x, y, 128);
        };
        // Each call also breaks every later rule, so the message shows which is checked first.
        EXPECT_ASSERTION(blend({-1, 0, 3, 1}, -1, 0), "negative source point");
        EXPECT_ASSERTION(blend({0, -1, 1, 3}, 0, -1), "negative source point");
        // Three columns are asked of a source that has two, and the right edge 6 is also past the
        // destination's 4. The source message has to win.
        EXPECT_ASSERTION(blend({3, 0, 6, 1}, 0, 0), "beyond its source");
        EXPECT_ASSERTION(blend({0, 3, 1, 6}, 1, 0), "beyond its source");
        // Two by two fits the source exactly, which leaves only the destination to complain about.
        EXPECT_ASSERTION(blend({3, 3, 5, 5}, 0, 0), "outside its destination");
        EXPECT_ASSERTION(blend({-1, 0, 1, 1}, 0, 0), "outside its destination");
    }
    // The rectangle and source point are valid, so the 24-bit source, which has no alpha byte, is
    // the only thing left to assert on.
    EXPECT_ASSERTION(blendImageWithAlpha(dst.get(), src24.get(), {0, 0, 1, 1}, 0, 0, 256), "between pixels");
    EXPECT_EQ(test::pictureBytes(dst.get()), Bytes(48, 0));
}

// The vector paths against the rule, over lengths that leave every tail and with runs of
// transparent pixels that the alpha blender skips four at a time.
TEST(RowBlenders, RowKernelsFollowTheRuleOnEveryLength) {
    // A fixed seed repeats the same rows on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // Four of the ten entries are 0, so runs of transparent pixels come up often. The rest favour
    // the edges of the range, and -1 stands for a random alpha.
    const int alphas[] = {0, 0, 0, 0, 1, 128, 254, 255, 255, -1};
    std::uniform_int_distribution<int> alphaPick(0, 9);
    for (int32_t count = 0; count < 40; ++count) {
        // Levels -3 and 400 lie outside the range and must act like 0 and 256.
        for (int32_t level : {-3, 0, 1, 77, 128, 255, 256, 400}) {
            std::vector<uint8_t> src(count * 4), dst(count * 3);
            for (int32_t i = 0; i < count; ++i) {
                for (int c = 0; c < 3; ++c) src[i * 4 + c] = static_cast<uint8_t>(byte(random));
                const int a = alphas[alphaPick(random)];
                src[i * 4 + 3] = static_cast<uint8_t>(a < 0 ? byte(random) : a);
                for (int c = 0; c < 3; ++c) dst[i * 3 + c] = static_cast<uint8_t>(byte(random));
            }
            // Copied before the blend, which overwrites dst in place.
            std::vector<uint8_t> expected = dst;
            for (int32_t i = 0; i < count; ++i) {
                // The weight is cut to a whole number before it touches a channel: alpha 255 at
                // level 77 gives 76, not 76.7. A kernel that kept the fraction could differ by
                // one.
                const int f = level <= 0 ? 0 : level >= 256 ? src[i * 4 + 3] : src[i * 4 + 3] * level / 256;
                if (f == 0) continue;
                for (int c = 0; c < 3; ++c) expected[i * 3 + c] = referenceByte(dst[i * 3 + c], src[i * 4 + c], f);
            }
            blendRowWithAlpha(dst.data(), src.data(), count, level);
            ASSERT_EQ(dst, expected) << count << " pixels at level " << level;

            std::vector<uint8_t> bytesIn(count * 3), bytesOut(count * 3);
            for (auto& b : bytesIn) b = static_cast<uint8_t>(byte(random));
            for (auto& b : bytesOut) b = static_cast<uint8_t>(byte(random));
            std::vector<uint8_t> expectedBytes = bytesOut;
            const int f = std::clamp(level, 0, 256);
            for (std::size_t i = 0; i < bytesOut.size(); ++i)
                expectedBytes[i] = referenceByte(bytesOut[i], bytesIn[i], f);
            // Lengths are multiples of three from 0 to 117. Three shares no factor with 16 or 32,
            // so these lengths leave every possible remainder for blocks of either size.
            blendBytesConstant(bytesOut.data(), bytesIn.data(), static_cast<intptr_t>(bytesOut.size()), level);
            ASSERT_EQ(bytesOut, expectedBytes) << bytesOut.size() << " bytes at level " << level;
        }
    }
}

TEST(BlendColorRect, ChannelsInThePicturesOwnOrder) {
    // Red at alpha 128 over black: 128 x 255 / 256 = 127 in the red byte only.
    Ref<WrappedImage> bgr = test::rowImageOf(bgr24Format, 2, 1, Bytes(6, 0));
    // The rectangle reaches past the picture on three sides and is cut to the pixel in column 1.
    // The result of 127 also shows that the colour's own alpha is not applied on top of the level,
    // which would give 63.
    blendColorRect(bgr.get(), {1, -5, 9, 9}, makeColor(255, 0, 0, 128), 128);
    EXPECT_EQ(test::pictureBytes(bgr.get()), (Bytes{0, 0, 0, 0, 0, 127}));
    Ref<WrappedImage> rgb = test::rowImageOf(rgb24Format, 2, 1, Bytes(6, 0));
    blendColorRect(rgb.get(), {0, 0, 1, 1}, makeColor(255, 0, 0, 128), 128);
    EXPECT_EQ(test::pictureBytes(rgb.get()), (Bytes{127, 0, 0, 0, 0, 0}));
    // Starts at the right edge, so nothing is left after cutting and the bytes stay as they were.
    blendColorRect(rgb.get(), {2, 0, 4, 1}, makeColor(255, 0, 0, 128), 128);
    EXPECT_EQ(test::pictureBytes(rgb.get()), (Bytes{127, 0, 0, 0, 0, 0}));
}

} // namespace
} // namespace zt
