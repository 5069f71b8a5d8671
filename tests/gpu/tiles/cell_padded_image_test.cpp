/*
 * Wraps a picture made of equal cells so that each cell gains a border one pixel wide, and checks
 * the pixels read through the wrapper. The border repeats the nearest pixel of its own cell, while
 * its alpha, or the whole pixel in a premultiplied format, is cleared. The tests compute by hand
 * which source pixel every output column shows, then read rows at several depths. The last test
 * covers the ranges that reads and creation must keep.
 */
#include "gpu/tiles/cell_padded_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/assert.h"
#include "tests/imaging/picture_fixtures.h"

namespace zt {
namespace {

// A 4 x 1 strip of two cells; pixel i is the colour (i, i, i) with alpha 0xff.
Ref<WrappedImage> strip(PixelFormat* format) {
    Bytes bytes;
    for (uint8_t i = 0; i < 4; ++i) bytes.insert(bytes.end(), {i, i, i, 0xff});
    return test::rowImageOf(format, 4, 1, bytes);
}

std::vector<uint32_t> row32(Image* image, int32_t x, int32_t y, int32_t count) {
    std::vector<uint32_t> out(static_cast<size_t>(count));
    // The second argument is the highest index the buffer has, not its length, and the third is
    // the index at which writing starts.
    image->readPixels32(out.data(), count - 1, 0, x, y, count);
    return out;
}

TEST(CellPaddedImageTest, PadsEveryCellAndClearsAlphaOnTheBorder) {
    Ref<WrappedImage> source = strip(bgra32Format);
    Ref<CellPaddedImage> padded = CellPaddedImage::create(source.get(), 2, 1, false);
    // Two columns add 2 pixels each, so 4 becomes 8, and the single row of cells turns 1 into 3.
    ASSERT_EQ(padded->width(), 8);
    ASSERT_EQ(padded->height(), 3);
    EXPECT_EQ(padded->cellWidth(), 2);
    EXPECT_EQ(padded->format(), bgra32Format);

    const uint8_t sourceIndex[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int32_t y = 0; y < 3; ++y) {
        std::vector<uint32_t> pixels = row32(padded.get(), 0, y, 8);
        for (int32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            uint32_t colour = sourceIndex[x] * 0x010101u;
            // Rows 0 and 2 are border all along. In row 1 the cells occupy columns 1 to 2 and 5 to
            // 6, and what lies around them is border.
            bool border = y != 1 || x == 0 || x == 3 || x == 4 || x == 7;
            EXPECT_EQ(pixels[static_cast<size_t>(x)], colour | (border ? 0u : 0xff000000u));
        }
    }
}

TEST(CellPaddedImageTest, PremultipliedBordersAreZeroInAllFourBytes) {
    Ref<WrappedImage> source = strip(bgra32PremultipliedFormat);
    Ref<CellPaddedImage> padded = CellPaddedImage::create(source.get(), 2, 1, false);
    std::vector<uint32_t> middle = row32(padded.get(), 0, 1, 8);
    // Colour without alpha would still add light when blended as premultiplied, so here the border
    // keeps no colour either.
    EXPECT_EQ(middle, (std::vector<uint32_t>{0, 0xff000000u, 0xff010101u, 0, 0, 0xff020202u, 0xff030303u, 0}));
    EXPECT_EQ(row32(padded.get(), 0, 0, 8), std::vector<uint32_t>(8, 0));
    EXPECT_EQ(row32(padded.get(), 0, 2, 8), std::vector<uint32_t>(8, 0));
}

TEST(CellPaddedImageTest, ReadsOfOtherDepthsAndPartialRuns) {
    // 24-bit pixels keep every byte on the border; a read from a cell's last pixel gives it
    // again for the border column and then moves to the next cell's first pixel.
    Bytes bytes;
    for (uint8_t i = 0; i < 6; ++i) bytes.insert(bytes.end(), {i, uint8_t(10 + i), uint8_t(20 + i)});
    Ref<WrappedImage> source = test::rowImageOf(bgr24Format, 6, 1, bytes);
    Ref<CellPaddedImage> padded = CellPaddedImage::create(source.get(), 2, 1, true);
    ASSERT_EQ(padded->width(), 10);
    std::vector<Pixel24> pixels(4);
    // Cells of 3 pixels are 5 wide with their borders. Column 3 is source pixel 2, column 4 its
    // border copy, column 5 the border copy of pixel 3, and column 6 pixel 3 itself.
    padded->readPixels24(pixels.data(), 3, 0, 3, 1, 4);
    EXPECT_EQ(pixels, (std::vector<Pixel24>{{{2, 12, 22}}, {{2, 12, 22}}, {{3, 13, 23}}, {{3, 13, 23}}}));

    // readPixels cuts the count at the right edge and writes at a byte offset.
    std::vector<uint8_t> buffer(1 + 6, 0xee);
    // Only columns 8 and 9 are left of the 5 asked for, so 2 * 3 = 6 bytes are written and
    // returned; byte 0 stays 0xee because writing starts at 1.
    EXPECT_EQ(padded->readPixels(buffer.data(), 6, 1, 8, 0, 5), 6);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0xee, 5, 15, 25, 5, 15, 25}));
}

TEST(CellPaddedImageTest, SizesThatAreNotMultiplesOfTheCellsKeepThePeriod) {
    // 7 pixels in 2 columns: cells of 3, and the seventh pixel shows in the extra column.
    Bytes bytes;
    for (uint8_t i = 0; i < 7; ++i) bytes.push_back(i);
    Ref<WrappedImage> source = test::rowImageOf(grey8Format, 7, 1, bytes);
    Ref<CellPaddedImage> padded = CellPaddedImage::create(source.get(), 2, 1, false);
    // The width is 7 + 2 * 2 = 11. The period of 5 gives 0 0 1 2 2, then 3 3 4 5 5, and column 10
    // begins a third period, whose border column shows pixel 6.
    ASSERT_EQ(padded->width(), 11);
    std::vector<uint8_t> out(11);
    padded->readPixels8(out.data(), 10, 0, 0, 1, 11);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6}));
    EXPECT_TRUE(padded->isBorderColumn(10));
}

TEST(CellPaddedImageTest, BrokenContractsAssert) {
    Ref<WrappedImage> source = strip(bgra32Format);
    Ref<CellPaddedImage> padded = CellPaddedImage::create(source.get(), 2, 1, false);
    std::vector<uint8_t> buffer(64);
    // Column 8 and row 3 are each one past the end, and a negative start index is refused as well.
    EXPECT_THROW(padded->readPixels(buffer.data(), 63, 0, 8, 0, 1), AssertionFailure);
    EXPECT_THROW(padded->readPixels(buffer.data(), 63, 0, 0, 3, 1), AssertionFailure);
    EXPECT_THROW(padded->readPixels(buffer.data(), 63, -1, 0, 0, 1), AssertionFailure);
    // Eight pixels of 4 bytes need a highest index of 31, so 30 is one byte short.
    EXPECT_THROW(padded->readPixels(buffer.data(), 30, 0, 0, 0, 8), AssertionFailure);
    EXPECT_EQ(padded->readPixels(buffer.data(), 63, 0, 0, 0, 0), 0);
    std::vector<uint32_t> pixels(4);
    EXPECT_THROW(padded->readPixels32(pixels.data(), 3, 1, 0, 0, 4), AssertionFailure);
    // Five columns in a picture 4 pixels wide would make cells of no width.
    EXPECT_THROW(CellPaddedImage::create(source.get(), 5, 1, false), AssertionFailure);
}

} // namespace
} // namespace zt
