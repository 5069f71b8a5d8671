/*
 * Checks stretchBitmapBilinear against results worked out by hand or copied from the source, so no
 * second implementation serves as reference. Each test builds 32-bit pictures, stretches a source
 * rectangle onto a target rectangle and compares pixels byte by byte. The mapping under test puts
 * the first and last target pixels exactly on the first and last source pixels and spaces the
 * others evenly between them. Rows are separate allocations, so under AddressSanitizer the cut
 * rectangles also check the bounds of reads and writes.
 */
#include "drawing/transform/stretch_bilinear.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/drawing/transform/transform_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::SeparateRowsPicture;

// Copies four bytes, so it fits 32-bit pictures only; on a 24-bit one it would read past the row's
// end at the last pixel.
std::vector<uint8_t> pixelOf(const SeparateRowsPicture& picture, int32_t x, int32_t y) {
    return {picture.pixel(x, y), picture.pixel(x, y) + 4};
}

// Opaque random pixels.
void fillOpaque(SeparateRowsPicture& picture, std::mt19937& random) {
    // The random fill also covers the alpha bytes. Alpha is then forced to 255, because a result
    // of alpha 0 is replaced by the background and would no longer equal its source pixel.
    picture.fillRandom(random);
    for (int32_t y = 0; y < picture.image()->height(); ++y)
        for (int32_t x = 0; x < picture.image()->width(); ++x) picture.pixel(x, y)[3] = 255;
}

TEST(StretchBitmapBilinear, FirstAndLastColumnsAndRowsLandExactly) {
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    // Targets 50, 99 and 104 wide step by 1 / 49, 1 / 98 and 1 / 103, and that many steps fall
    // short of 1.
    const Case cases[] = {{11, 7, 49, 50}, {11, 7, 50, 49}, {3, 3, 99, 2},
                          {40, 30, 7, 5},  {2, 2, 2, 2},    {13, 1, 104, 3}};
    std::mt19937 random(49);
    for (const Case& c : cases) {
        // A new target is zeroed, so a corner left unwritten has alpha 0 and cannot match the
        // opaque source.
        SeparateRowsPicture src(c.sw, c.sh, bgra32Format), dst(c.dw, c.dh, bgra32Format);
        fillOpaque(src, random);
        stretchBitmapBilinear(dst.image(), src.image(), {0, 0, c.dw, c.dh}, {0, 0, c.sw, c.sh}, 0);
        // Each row holds target x, target y, then the source x, y expected there.
        const int32_t corners[4][4] = {{0, 0, 0, 0},
                                       {c.dw - 1, 0, c.sw - 1, 0},
                                       {0, c.dh - 1, 0, c.sh - 1},
                                       {c.dw - 1, c.dh - 1, c.sw - 1, c.sh - 1}};
        for (const auto& k : corners)
            EXPECT_EQ(pixelOf(dst, k[0], k[1]), pixelOf(src, k[2], k[3]))
                << c.sw << "x" << c.sh << " into " << c.dw << "x" << c.dh << " at " << k[0] << ", " << k[1];
    }
    // A single target pixel takes the source's first.
    SeparateRowsPicture src(5, 4, bgra32Format), dst(1, 1, bgra32Format);
    fillOpaque(src, random);
    stretchBitmapBilinear(dst.image(), src.image(), {0, 0, 1, 1}, {0, 0, 5, 4}, 0);
    // Here first and last target pixel coincide, so the corner table above would demand four
    // source pixels in one place.
    EXPECT_EQ(pixelOf(dst, 0, 0), pixelOf(src, 0, 0));
}

TEST(StretchBitmapBilinear, WeightsAndTruncationByHand) {
    SeparateRowsPicture src(2, 1, bgra32Format), dst(4, 1, bgra32Format);
    const uint8_t left[4] = {200, 0, 90, 255}, right[4] = {0, 200, 30, 255};
    std::copy_n(left, 4, src.pixel(0, 0));
    std::copy_n(right, 4, src.pixel(1, 0));
    stretchBitmapBilinear(dst.image(), src.image(), {0, 0, 4, 1}, {0, 0, 2, 1}, 0);
    // Column 1 lies a third of the way: weight rint(21845.33 - e) = 21845; -200 x 21845 / 65536
    // = -66.66 truncates to -66, +200 gives 66; -60 gives -19.99, truncated to -19.
    EXPECT_EQ(pixelOf(dst, 1, 0), (std::vector<uint8_t>{134, 66, 71, 255}));
    // Column 2, two thirds: weight 43691.
    EXPECT_EQ(pixelOf(dst, 2, 0), (std::vector<uint8_t>{67, 133, 50, 255}));
}

TEST(StretchBitmapBilinear, TransparentResultsTakeTheBackground) {
    SeparateRowsPicture src(2, 2, bgra32Format), dst(3, 3, bgra32Format);
    src.fill({10, 20, 30, 0});
    std::copy_n(std::vector<uint8_t>{50, 60, 70, 255}.data(), 4, src.pixel(1, 1));
    // Differs from the source's hidden colour (10, 20, 30), so the test can tell the background
    // from a copied transparent pixel. In memory blue comes first: 3, 2, 1, 0.
    const Color background = makeColor(1, 2, 3, 0);
    stretchBitmapBilinear(dst.image(), src.image(), {0, 0, 3, 3}, {0, 0, 2, 2}, background);
    EXPECT_EQ(pixelOf(dst, 0, 0), (std::vector<uint8_t>{3, 2, 1, 0}));
    EXPECT_EQ(pixelOf(dst, 2, 0), (std::vector<uint8_t>{3, 2, 1, 0}));
    EXPECT_EQ(pixelOf(dst, 2, 2), (std::vector<uint8_t>{50, 60, 70, 255}));
    // The middle weighs the opaque pixel a quarter: alpha 63, colour interpolated straight.
    EXPECT_EQ(pixelOf(dst, 1, 1), (std::vector<uint8_t>{20, 30, 40, 63}));
}

TEST(StretchBitmapBilinear, RectanglesCutToThePictures) {
    std::mt19937 random(7);
    SeparateRowsPicture src(4, 3, bgra32Format);
    fillOpaque(src, random);
    // Source columns 1 and 2 only, rows 0..2.
    SeparateRowsPicture part(3, 3, bgra32Format);
    // Right and bottom are exclusive.
    stretchBitmapBilinear(part.image(), src.image(), {0, 0, 3, 3}, {1, 0, 3, 3}, 0);
    EXPECT_EQ(pixelOf(part, 0, 0), pixelOf(src, 1, 0));
    EXPECT_EQ(pixelOf(part, 2, 2), pixelOf(src, 2, 2));

    // A target rectangle reaching past both sides of the picture: only its inside is written, with
    // the weights of its own positions.
    SeparateRowsPicture whole(8, 3, bgra32Format), cut(4, 3, bgra32Format);
    stretchBitmapBilinear(whole.image(), src.image(), {0, 0, 8, 3}, {0, 0, 4, 3}, 0);
    cut.fill({0, 0, 0, 0});
    // As wide as the whole stretch, 8 columns from -2, so column x of the cut must equal column x
    // + 2 there. Weights restarted at the picture's edge would fail.
    stretchBitmapBilinear(cut.image(), src.image(), {-2, 0, 6, 3}, {0, 0, 4, 3}, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(pixelOf(cut, x, y), pixelOf(whole, x + 2, y)) << x << ", " << y;

    // Rectangles wholly outside, or empty, write nothing.
    const std::vector<uint8_t> before = cut.bytes();
    stretchBitmapBilinear(cut.image(), src.image(), {10, 0, 20, 3}, {0, 0, 4, 3}, 0);
    stretchBitmapBilinear(cut.image(), src.image(), {0, 0, 0, 3}, {0, 0, 4, 3}, 0);
    EXPECT_EQ(cut.bytes(), before);
    SeparateRowsPicture rgb(4, 3, bgr24Format);
    // The rectangles are valid for both pictures, leaving the 24-bit format as the reason to
    // assert, first as target, then as source.
    EXPECT_ASSERTION(stretchBitmapBilinear(rgb.image(), src.image(), {0, 0, 4, 3}, {0, 0, 4, 3}, 0), "stretch into");
    EXPECT_ASSERTION(stretchBitmapBilinear(cut.image(), rgb.image(), {0, 0, 4, 3}, {0, 0, 4, 3}, 0), "stretch from");
}

} // namespace
} // namespace zt
