/*
 * Checks colour arithmetic down to the exact rounding. A Color holds alpha in its top byte and
 * blue in its lowest, while triples and pixels lie in memory with blue first. Averages and lerps
 * truncate, but blending rounds down, which differs for falling channels. referenceBlend spells
 * the blend out in 64 bits; blendPixel is compared with it, and the row functions are then
 * compared with blendPixel.
 */
#include "drawing/color/color.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "drawing/drawing_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Arguments keep their low eight bits, so 0x112 becomes 0x12 and an alpha of 0x178 becomes 0x78.
TEST(Color, ConstructionAndGdiOrder) {
    EXPECT_EQ(makeColor(0x112, 0x34, 0x56, 0x178), 0x78123456u);
    const RgbTriple t = makeRgbTriple(0x12, 0x34, 0x156);
    EXPECT_EQ(t, (RgbTriple{0x56, 0x34, 0x12}));
    EXPECT_EQ(colorFromRgbTriple(t, 0x80), 0x80123456u);
    EXPECT_EQ(colorWithoutAlpha(0x80123456), 0x00123456u);
    // GDI colour references hold red lowest; the top byte of the reference is ignored.
    EXPECT_EQ(rgbTripleToColorRef(t), 0x00563412u);
    EXPECT_EQ(rgbTripleFromColorRef(0xFF563412), t);
}

TEST(Color, Premultiply) {
    EXPECT_EQ(premultiplyColor(makeColor(255, 128, 0, 128)), makeColor(128, 64, 0, 128));
    EXPECT_EQ(premultiplyColor(makeColor(255, 255, 255, 1)), makeColor(1, 1, 1, 1));
    EXPECT_EQ(premultiplyColor(makeColor(200, 100, 7, 254)), makeColor(199, 99, 6, 254));
    EXPECT_EQ(premultiplyColor(0xFF123456), 0xFF123456u);
    EXPECT_EQ(premultiplyColor(0x00FFFFFF), transparentColor);
}

TEST(Color, AveragesAndLerpsTruncate) {
    EXPECT_EQ(averageRgbTriple(makeRgbTriple(255, 0, 3), makeRgbTriple(254, 1, 4)), makeRgbTriple(254, 0, 3));
    EXPECT_EQ(averageColor(0xFF00FF03, 0x80FF0004), 0xBF7F7F03u);

    struct Case {
        int32_t t;
        RgbTriple expected;
    };
    // Falling channels (10 to 9, 200 to 0) truncate toward zero, rising ones (0 to 255) too.
    const RgbTriple a = makeRgbTriple(10, 200, 0), b = makeRgbTriple(9, 0, 255);
    // Steps are 256ths, so 255 is not yet the end. At 128 the green goes 200 - 100 = 100, and the
    // red stays 10 because half a step down is cut to none.
    const Case cases[] = {
        {0, a},
        {128, makeRgbTriple(10, 100, 127)},
        {255, makeRgbTriple(10, 1, 254)},
        {256, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(lerpRgbTriple(a, b, c.t), c.expected);
        EXPECT_EQ(lerpColor(colorFromRgbTriple(a, 255), colorFromRgbTriple(b, 0), c.t),
                  colorFromRgbTriple(c.expected, 255 - (255 * c.t / 256)));
    }
    // Outside 0..256 each channel keeps its low eight bits: 0 + 255 * 512 / 256 = 510.
    EXPECT_EQ(lerpColor(0x00000000, 0x000000FF, 512), 0x000000FEu);
    // The product needs more than 32 bits, so the expected value is computed in 64; its low byte
    // is 255.
    EXPECT_EQ(lerpRgbTriple(a, b, 0x7FFFFFFF).blue, static_cast<uint8_t>(255LL * 0x7FFFFFFF / 256));
}

// The flag makes two colours equal when both have alpha 0, whatever their channels. It does not
// excuse a difference in alpha.
TEST(Color, SameColor) {
    EXPECT_TRUE(sameColor(0x80123456, 0x80123456, false));
    EXPECT_FALSE(sameColor(0x80123456, 0x81123456, true));
    EXPECT_TRUE(sameColor(0x00123456, 0x00FFFFFF, true));
    EXPECT_FALSE(sameColor(0x00123456, 0x00FFFFFF, false));
    EXPECT_FALSE(sameColor(0x00123456, 0x01123456, true));
    EXPECT_TRUE(sameRgbTriple(makeRgbTriple(1, 2, 3), makeRgbTriple(1, 2, 3)));
    EXPECT_FALSE(sameRgbTriple(makeRgbTriple(1, 2, 3), makeRgbTriple(1, 2, 4)));
}

// The blend written out with explicit floor divisions in 64 bits.
int64_t floorDiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    // Division in C++ cuts toward zero, so a remainder with unlike signs needs one less: -1 / 256
    // gives 0 and becomes -1, while -256 / 256 stays -1.
    return n % d != 0 && (n < 0) != (d < 0) ? q - 1 : q;
}

std::array<uint8_t, 4> referenceBlend(std::array<uint8_t, 4> pixel, Color color) {
    const int64_t a = color >> 24, b = pixel[3];
    const auto source = [&](int i) { return int64_t(color >> (8 * i) & 0xFF); };
    if (a == 0) return pixel;
    // Alpha 0 has to be handled before this, or an invisible colour would overwrite an empty
    // pixel. The colour is stored as it is, not premultiplied.
    if (a == 255 || b == 0) return {uint8_t(source(0)), uint8_t(source(1)), uint8_t(source(2)), uint8_t(a)};
    std::array<uint8_t, 4> out{};
    if (b == 255) {
        for (int i = 0; i < 3; ++i) out[i] = uint8_t(pixel[i] + floorDiv(a * (source(i) - pixel[i]), 256));
        out[3] = 255;
        return out;
    }
    const int64_t blended = a + b - floorDiv(a * b, 256);
    const int64_t factor = floorDiv(65536, blended);
    for (int i = 0; i < 3; ++i) {
        // For a pixel of 200 at alpha 128 under a colour of 200 at 128, p is 25600, the sum (200 -
        // 100) * 128 + 25600 is 38400 and the factor is 65536 / 192 = 341. The result is 199, one
        // lost to rounding down.
        const int64_t p = int64_t(pixel[i]) * b;
        out[i] = uint8_t(floorDiv(((source(i) - floorDiv(p, 256)) * a + p) * factor, 65536) & 0xFF);
    }
    // The rounding can reach 256, as for 254 over 254: 508 - 252. Stored in a byte, that would
    // turn into 0.
    out[3] = uint8_t(blended < 256 ? blended : 255);
    return out;
}

TEST(BlendPixel, MatchesTheFormulaForEveryAlphaPair) {
    // Colour channels against pixel channels: above, below, equal and at both ends.
    const std::array<uint8_t, 3> pairs[][2] = {
        {{0, 255, 17}, {255, 0, 200}},
        {{128, 1, 254}, {127, 2, 255}},
        {{90, 90, 0}, {90, 91, 0}},
    };
    for (const auto& pair : pairs) {
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                // The tables hold blue first but makeColor takes red first, hence the reversed
                // order.
                const Color color = makeColor(pair[0][2], pair[0][1], pair[0][0], a);
                std::array<uint8_t, 4> pixel{pair[1][0], pair[1][1], pair[1][2], uint8_t(b)};
                const std::array<uint8_t, 4> expected = referenceBlend(pixel, color);
                blendPixel(pixel.data(), color);
                ASSERT_EQ(pixel, expected) << "alpha " << a << " over " << b;
            }
        }
    }
}

TEST(BlendPixel, RowsMatchPixelByPixel) {
    // 300 pixels: whole chunks and a remainder; every source alpha against opaque destinations,
    // and the same with a few translucent destination pixels among them.
    constexpr int count = 300;
    std::vector<Color> colors(count);
    for (int i = 0; i < count; ++i) colors[i] = makeColor(i * 7, 255 - i, i * 13, i % 256);
    for (bool translucent : {false, true}) {
        std::vector<uint8_t> row(4 * count);
        for (int i = 0; i < 4 * count; ++i) row[i] = uint8_t(i % 4 == 3 ? 255 : i * 5);
        // The chosen pixels get alpha 0, 20, 33 and 99. They include the first and the last of the
        // row, so both ends meet a destination that is not opaque.
        if (translucent)
            for (int i : {0, 20, 33, 299}) row[4 * i + 3] = uint8_t(i % 200);
        std::vector<uint8_t> expected = row, run = row, expectedRun = row;
        for (int i = 0; i < count; ++i) {
            blendPixel(&expected[4 * i], colors[i]);
            blendPixel(&expectedRun[4 * i], colors[77]);
        }
        blendPixels(row.data(), colors.data(), count);
        blendPixelRun(run.data(), colors[77], count);
        EXPECT_EQ(row, expected) << translucent;
        EXPECT_EQ(run, expectedRun) << translucent;
    }
}

TEST(BlendPixel, EdgeCases) {
    std::array<uint8_t, 4> pixel{1, 2, 3, 4};
    blendPixel(pixel.data(), 0x00FFFFFF);
    EXPECT_EQ(pixel, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    pixel = {1, 2, 3, 0};
    blendPixel(pixel.data(), 0x10203040);
    EXPECT_EQ(pixel, (std::array<uint8_t, 4>{0x40, 0x30, 0x20, 0x10}));
    pixel = {0, 0, 200, 128};
    blendPixel(pixel.data(), makeColor(0, 100, 200, 128));
    EXPECT_EQ(pixel[3], 192);
    // Onto an opaque pixel a falling channel steps down by the floor: 0 + (128 * -1) >> 8 = -1.
    pixel = {1, 0, 0, 255};
    blendPixel(pixel.data(), makeColor(0, 0, 0, 128));
    EXPECT_EQ(pixel, (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

} // namespace
} // namespace zt
