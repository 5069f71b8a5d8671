/*
 * Checks source-over blending of straight-alpha 32-bit pixels at three depths: the lookup table, a
 * row of pixels, and a rectangle clipped to two pictures. The row blend is compared with
 * hand-worked cases, with the same rule computed without the table for all 65 536 alpha pairs, and
 * with pixman over an opaque background. The rule has shortcuts for transparent and opaque sources
 * and for an empty destination; other pixels are weighted and scaled by a fixed-point reciprocal.
 */
#include "imaging/operations/composite.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(BlendTable, WeightsAndReciprocals) {
    // The row is the destination's alpha and the column the source's; swapped, the destination
    // weight here would be 0 and not 127.
    const BlendEntry& e = blendTable()[255 * 256 + 128];
    EXPECT_EQ(e.outAlpha, 255);
    EXPECT_EQ(e.destWeight, 127);
    // 2^20 / 255 rounds to 4112, which is raised by one. With 4112, white over opaque white would
    // darken: 255 x 255 x 4112 >> 20 is 254, while 4113 gives 255.
    EXPECT_EQ(e.reciprocal, 4113);
    const BlendEntry& half = blendTable()[128 * 256 + 128];
    EXPECT_EQ(half.outAlpha, 255 - 127 * 127 / 255);
    EXPECT_EQ(half.reciprocal, 5461); // 2^20 / 192 rounded
    EXPECT_EQ(blendTable()[0].outAlpha, 0);
}

TEST(BlendRow, SourceOverCasesAsTable) {
    struct Case {
        const char* what;
        Bytes dst, src, expected;
    };
    // Half over half: the destination weighs 127 x 128 div 255 = 63 and the result's alpha is 192,
    // so the last colour is 200 x 63 x 5461 >> 20 = 65.
    const Case cases[] = {
        {"transparent source leaves the destination", {1, 2, 3, 200}, {90, 90, 90, 0}, {1, 2, 3, 200}},
        {"opaque source replaces it", {1, 2, 3, 200}, {90, 80, 70, 255}, {90, 80, 70, 255}},
        {"empty destination takes the source", {1, 2, 3, 0}, {90, 80, 70, 10}, {90, 80, 70, 10}},
        {"half over opaque", {0, 0, 200, 255}, {200, 100, 0, 128}, {100, 50, 99, 255}},
        {"half over half", {0, 0, 200, 128}, {200, 100, 0, 128}, {133, 66, 65, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes dst = c.dst;
        blendRow(dst.data(), c.src.data(), 1);
        EXPECT_EQ(dst, c.expected);
    }
}

// The rule written out per pixel, without the table: every alpha pair and a spread of colours
// must come out bit for bit as the table's blend gives them.
TEST(BlendRow, EveryAlphaPairFollowsTheScalarRule) {
    // Destination and source value of the first channel. The other two channels step up and down
    // from them, wrapping at 0 and 255, so that a mix-up of channels shows.
    const uint8_t colours[][2] = {{0, 255}, {255, 0}, {37, 201}, {128, 128}, {255, 255}};
    constexpr int32_t n = int32_t(std::size(colours));
    for (int32_t d = 0; d < 256; ++d)
        for (int32_t a = 0; a < 256; ++a) {
            Bytes dst(4 * n), src(4 * n), expected(4 * n);
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t p = colours[i][0], c = colours[i][1];
                for (int ch = 0; ch < 3; ++ch) {
                    dst[4 * i + ch] = uint8_t(p + ch);
                    src[4 * i + ch] = uint8_t(c - ch);
                }
                dst[4 * i + 3] = uint8_t(d);
                src[4 * i + 3] = uint8_t(a);
                const int32_t outAlpha = 255 - (255 - d) * (255 - a) / 255;
                const int32_t destWeight = (255 - a) * d / 255;
                int32_t reciprocal = outAlpha > 0 ? int32_t(std::rint(1048576.0 / outAlpha)) : 0;
                if (reciprocal == 4112) reciprocal = 4113;
                // The order of the cases matters: with both alphas 0 the destination's colour
                // stays, although the empty-destination case would take the source's.
                for (int ch = 0; ch < 4; ++ch) {
                    uint8_t& e = expected[4 * i + ch];
                    if (a == 0 || outAlpha == 0)
                        e = dst[4 * i + ch];
                    else if (a == 255 || d == 0)
                        e = src[4 * i + ch];
                    else if (ch == 3)
                        e = uint8_t(outAlpha);
                    else
                        e = uint8_t((int64_t(dst[4 * i + ch] * destWeight + src[4 * i + ch] * a) * reciprocal) >> 20);
                }
            }
            blendRow(dst.data(), src.data(), n);
            ASSERT_EQ(dst, expected) << "destination alpha " << d << ", source alpha " << a;
        }
}

// Over an opaque destination straight and premultiplied colour are the same, and the rule is
// pixman's: the source's colour, masked by its alpha, over the destination.
TEST(BlendRow, OverOpaquePixelsAgreesWithPixmanWithinOne) {
    constexpr int32_t count = 256;
    std::vector<uint32_t> colour(count), alpha(count), background(count), ours(count);
    for (int32_t i = 0; i < count; ++i) {
        colour[i] = 0xFF000000u | uint32_t(i * 97 % 256) << 16 | uint32_t(i * 31 % 256) << 8 | uint32_t(255 - i);
        alpha[i] = uint32_t(i) << 24;
        background[i] = 0xFF000000u | uint32_t(i * 13 % 256) << 16 | uint32_t(i) << 8 | uint32_t(i * 7 % 256);
        // A copy, because pixman writes its result into the background itself.
        ours[i] = background[i];
    }
    Bytes source(4 * count);
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(&source[4 * i], &colour[i], 4);
        // Byte 3 is the top byte of a little-endian pixel, so this replaces the opaque alpha by
        // the column's own, 0 to 255.
        source[4 * i + 3] = uint8_t(i);
    }
    blendRow(reinterpret_cast<uint8_t*>(ours.data()), source.data(), count);
    // The pixman images use the vectors' memory directly, with the stride in bytes. Releasing them
    // leaves the result in the background vector.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, count, 1, colour.data(), count * 4);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8r8g8b8, count, 1, alpha.data(), count * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, count, 1, background.data(), count * 4);
    // Without component alpha only the mask's alpha counts, so its zero colour bytes do no harm.
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, count, 1);
    pixman_image_unref(src);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    for (int32_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(int(ours[i] >> (8 * c) & 0xFF), int(background[i] >> (8 * c) & 0xFF), 1)
                << "alpha " << i << ", channel " << c;
}

TEST(CompositeImageRect, ClipsBothPicturesAndRefusesEmptyResults) {
    Ref<WrappedImage> dst = test::rowImageOf(bgra32Format, 2, 2, Bytes(16, 0));
    Ref<WrappedImage> src = test::rowImageOf(bgra32Format, 2, 1, {1, 1, 1, 255, 2, 2, 2, 255});
    // Cutting one column on the left also moves the source on by one, so its second pixel lands at
    // (0, 1). The source's size then limits the area to that single pixel.
    EXPECT_TRUE(compositeImageRect(dst.get(), -1, 1, 5, 5, src.get(), 0, 0));
    EXPECT_EQ(test::pictureBytes(dst.get()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 255, 0, 0, 0, 0}));
    EXPECT_FALSE(compositeImageRect(dst.get(), 2, 0, 1, 1, src.get(), 0, 0));
    EXPECT_FALSE(compositeImageRect(dst.get(), 0, 0, 1, 1, src.get(), 0, 1));
    Ref<WrappedImage> grey = createWrappedBitmap(2, 2, grey8Format);
    EXPECT_ASSERTION(compositeImageRect(grey.get(), 0, 0, 1, 1, src.get(), 0, 0), "32-bit");
}

} // namespace
} // namespace zt
