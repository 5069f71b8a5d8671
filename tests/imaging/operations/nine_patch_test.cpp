#include "imaging/operations/nine_patch.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

constexpr Color centreColor = 0x80FF0000;
constexpr Color background = 0xFF000000;

// 6 x 6: pixel (x, y) has red 10 x, green 10 y and blue 77, opaque; the 2 x 2 centre is one
// half-transparent colour.
Ref<Bitmap> patchPicture() {
    Ref<Bitmap> picture = Bitmap::create(6, 6, bgra32Format);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) picture->row32(y)[x] = makeColor(10 * x, 10 * y, 77, 255);
    fillBitmapRect(picture.get(), {2, 2, 4, 4}, centreColor);
    return picture;
}

Ref<Bitmap> filled(int32_t width, int32_t height, Color color) {
    Ref<Bitmap> picture = Bitmap::create(width, height, bgra32Format);
    fillBitmapRect(picture.get(), {0, 0, width, height}, color);
    return picture;
}

TEST(NinePatch, CellEdges) {
    struct Case {
        int32_t lo, hi, start, end;
        int32_t edges[4];
    };
    const Case cases[] = {
        {0, 10, 4, 4, {0, 4, 6, 10}},   {0, 6, 4, 4, {0, 3, 3, 6}}, // the centre is empty
        {5, 15, 4, 4, {5, 9, 11, 15}},  {0, 10, 0, 0, {0, 0, 10, 10}},
        {0, 6, 8, 1, {0, 6, 6, 6}},     {0, 10, -3, -3, {0, 0, 10, 10}}, // negative insets count as 0
        {-7, 0, 5, 5, {-7, -3, -3, 0}},                                  // the middle, -3.5, truncates toward zero
        {0, 0, 2, 2, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int32_t k = 0; k < 3; ++k) {
            Rect column, row;
            nineCellRect(column, k, 0, {c.lo, 0, c.hi, 1}, {c.start, 0, c.end, 0});
            EXPECT_EQ(column.left, c.edges[k]) << c.lo << ".." << c.hi << " cell " << k;
            EXPECT_EQ(column.right, c.edges[k + 1]) << c.lo << ".." << c.hi << " cell " << k;
            // Rows take the top and bottom insets.
            nineCellRect(row, 0, k, {0, c.lo, 1, c.hi}, {9, c.start, 9, c.end});
            EXPECT_EQ(row.top, c.edges[k]);
            EXPECT_EQ(row.bottom, c.edges[k + 1]);
        }
    }
    Rect out;
    EXPECT_ASSERTION(nineCellRect(out, 3, 0, {0, 0, 9, 9}, {}), "cell");
}

TEST(NinePatch, AssignCopiesAndFindsAUniformCentre) {
    Ref<Bitmap> picture = patchPicture();
    NinePatch patch;
    NinePatch::assignWhole(patch, picture.get(), 2, 2, 2, 2);
    ASSERT_TRUE(patch.image);
    EXPECT_EQ(test::pictureBytes(patch.image.get()), test::pictureBytes(picture.get()));
    EXPECT_EQ(patch.size.right, 6);
    EXPECT_EQ(patch.insets.bottom, 2);
    EXPECT_EQ(patch.flags, NinePatch::uniformCentre);

    // A centre that is not one colour, and one that the insets leave empty.
    NinePatch::assignWhole(patch, picture.get(), 1, 1, 1, 1);
    EXPECT_EQ(patch.flags, 0u);
    NinePatch::assignWhole(patch, picture.get(), 3, 3, 3, 3);
    EXPECT_EQ(patch.flags, 0u);

    // A rectangle partly outside the picture: what lies outside is transparent.
    NinePatch::assign(patch, picture.get(), {4, 4, 8, 7}, 1, 1, 1, 1);
    ASSERT_TRUE(patch.image);
    EXPECT_EQ(patch.image->width(), 4);
    EXPECT_EQ(patch.image->height(), 3);
    EXPECT_EQ(patch.image->row32(0)[0], picture->row32(4)[4]);
    EXPECT_EQ(patch.image->row32(1)[1], picture->row32(5)[5]);
    EXPECT_EQ(patch.image->row32(0)[2], 0u);
    EXPECT_EQ(patch.image->row32(2)[0], 0u);
    EXPECT_EQ(patch.flags, 0u);

    // No picture, or an empty rectangle: an empty patch.
    for (int step = 0; step < 3; ++step) {
        NinePatch::assignWhole(patch, picture.get(), 2, 2, 2, 2);
        if (step == 0) NinePatch::clear(patch);
        if (step == 1) NinePatch::assign(patch, nullptr, {0, 0, 3, 3}, 1, 1, 1, 1);
        if (step == 2) NinePatch::assign(patch, picture.get(), {3, 3, 3, 5}, 1, 1, 1, 1);
        EXPECT_FALSE(patch.image) << step;
        EXPECT_TRUE(patch.size.isEmpty()) << step;
        EXPECT_EQ(patch.insets.left, 0) << step;
        EXPECT_EQ(patch.flags, 0u) << step;
    }
}

TEST(NinePatch, DrawsCornersEdgesAndAFilledCentre) {
    Ref<Bitmap> picture = patchPicture();
    NinePatch patch;
    NinePatch::assignWhole(patch, picture.get(), 2, 2, 2, 2);
    Ref<Bitmap> dest = filled(12, 10, background);
    drawNinePatch(dest.get(), {1, 0, 11, 10}, patch);

    auto at = [&](int32_t x, int32_t y) { return dest->row32(y)[x]; };
    auto source = [&](int32_t x, int32_t y) { return picture->row32(y)[x]; };
    // Corners keep their size and pixels.
    EXPECT_EQ(at(1, 0), source(0, 0));
    EXPECT_EQ(at(2, 1), source(1, 1));
    EXPECT_EQ(at(10, 9), source(5, 5));
    EXPECT_EQ(at(9, 0), source(4, 0));
    // The top edge stretches 2 columns over 6: its ends are the source's.
    EXPECT_EQ(at(3, 0), source(2, 0));
    EXPECT_EQ(at(8, 1), source(3, 1));
    EXPECT_EQ(at(5, 0), makeColor(23, 0, 77, 255)); // 20 + 10 x 26 214 / 65 536, truncated
    // The centre is the one colour blended over every pixel it covers.
    Color over = background;
    blendPixel(reinterpret_cast<uint8_t*>(&over), centreColor);
    for (int32_t y = 2; y < 8; ++y)
        for (int32_t x = 3; x < 9; ++x) EXPECT_EQ(at(x, y), over) << x << ", " << y;
    // Outside the destination nothing changes.
    EXPECT_EQ(at(0, 5), background);
    EXPECT_EQ(at(11, 5), background);

    // Drawn at its own size, the patch is the picture blended over the background.
    Ref<Bitmap> same = filled(6, 6, background);
    drawNinePatch(same.get(), {0, 0, 6, 6}, patch);
    EXPECT_EQ(same->row32(0)[3], source(3, 0));
    EXPECT_EQ(same->row32(3)[2], over);
}

TEST(NinePatch, AClipShowsThePixelsOfTheUnclippedDrawing) {
    Ref<Bitmap> picture = patchPicture();
    NinePatch patch;
    NinePatch::assignWhole(patch, picture.get(), 2, 2, 2, 2);
    const Rect destRect{-2, -1, 11, 9};
    Ref<Bitmap> whole = filled(10, 8, background);
    drawNinePatch(whole.get(), destRect, patch);
    for (int32_t left = -3; left <= 10; ++left) {
        for (int32_t top : {-1, 0, 3}) {
            const Rect clip{left, top, 10, 8};
            Ref<Bitmap> cut = filled(10, 8, background);
            drawNinePatchClipped(cut.get(), destRect, clip, patch);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 10; ++x) {
                    const bool inside = x >= left && y >= top;
                    ASSERT_EQ(cut->row32(y)[x], inside ? whole->row32(y)[x] : background)
                        << "clip " << left << ", " << top << " pixel " << x << ", " << y;
                }
        }
    }
}

TEST(NinePatch, WhatDrawsNothing) {
    Ref<Bitmap> picture = patchPicture();
    Ref<Bitmap> dest = filled(8, 8, background);
    const Bytes before = test::pictureBytes(dest.get());
    NinePatch empty;
    drawNinePatch(dest.get(), {0, 0, 8, 8}, empty);
    NinePatch patch;
    NinePatch::assignWhole(patch, picture.get(), 2, 2, 2, 2);
    drawNinePatchClipped(dest.get(), {0, 0, 8, 8}, {8, 0, 9, 8}, patch);
    drawNinePatch(dest.get(), {4, 4, 4, 9}, patch);
    EXPECT_EQ(test::pictureBytes(dest.get()), before);

    // Transparent pixels of a patch (outside its picture) leave the background.
    NinePatch::assign(patch, picture.get(), {4, 4, 8, 8}, 0, 0, 0, 0);
    drawNinePatch(dest.get(), {0, 0, 4, 4}, patch);
    EXPECT_EQ(dest->row32(0)[0], picture->row32(4)[4]);
    EXPECT_EQ(dest->row32(3)[3], background);

    Ref<Bitmap> rgb = Bitmap::create(2, 2, bgr24Format);
    EXPECT_ASSERTION(drawNinePatch(rgb.get(), {0, 0, 2, 2}, patch), "bgra32");
}

} // namespace
} // namespace zt
