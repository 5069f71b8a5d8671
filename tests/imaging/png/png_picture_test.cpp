/*
 * Checks how a loaded PNG is turned into a row image and how single pixels are read and written. A
 * test builds PNG bytes in memory and loads them; convert asks pngPixelFormat for a format, makes
 * a target of that format and size, and lets pngToBitmap fill it. pixelAt reads the result back as
 * raw bytes, which run blue, green, red and, in the 32-bit format, alpha. The last test covers the
 * growth of a counted buffer and uses no picture.
 */
#include "imaging/png/png_picture.h"

#include <gtest/gtest.h>

#include "imaging/pictures/row_image.h"
#include "imaging/png/png_errors.h"
#include "tests/imaging/png/png_test_files.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::makePngPicture;
using test::PngFileBuilder;
using test::PngPicture;

std::unique_ptr<PngImage> load(const Bytes& file) {
    return test::loadPng(file);
}

// Taking the target's format and size from the picture itself is what makes pngToBitmap accept it.
// A failed conversion is recorded, but the target is still returned, so the caller's own checks
// run as well.
Ref<RowImage> convert(PngImage& png, bool want32 = false) {
    Ref<RowImage> target = createRowImage(int32_t(png.width()), int32_t(png.height()), pngPixelFormat(png, want32));
    EXPECT_TRUE(pngToBitmap(png, target.get()));
    return target;
}

// Nothing checks x and y, so they must lie inside the image.
Bytes pixelAt(const RowImage& image, int x, int y) {
    const int n = image.bytesPerPixel();
    return Bytes(image.row(y) + x * n, image.row(y) + x * n + n);
}

// Palette entry i is (i, 2i, 3i) in red, green, blue; pixels 0, 3, 5 and 7 in one row.
Bytes paletteFile(const Bytes& trns) {
    Bytes palette;
    for (int i = 0; i < 8; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    PngFileBuilder b;
    b.header(4, 1, 8, 3).chunk("PLTE", palette);
    // An empty argument leaves the chunk out altogether. The PNG standard wants it after PLTE and
    // before the image data.
    if (!trns.empty()) b.chunk("tRNS", trns);
    return b.imageData(PngPicture{4, 1, 8, 3, {{0, 3, 5, 7}}}).end().bytes();
}

TEST(PngPicture, FormatsFollowTransparency) {
    auto rgb = load(test::pngFile(makePngPicture(3, 2, 2, 8)));
    EXPECT_EQ(pngPixelFormat(*rgb, false), bgr24Format);
    EXPECT_EQ(pngPixelFormat(*rgb, true), bgra32Format);
    auto rgba = load(test::pngFile(makePngPicture(3, 2, 6, 8)));
    EXPECT_EQ(pngPixelFormat(*rgba, false), bgra32Format);
    auto greyAlpha = load(test::pngFile(makePngPicture(3, 2, 4, 8)));
    EXPECT_EQ(pngPixelFormat(*greyAlpha, false), bgra32Format);
    EXPECT_EQ(pngPixelFormat(PngImage(), false), nullptr);

    auto target = convert(*rgb);
    const PngPicture p = makePngPicture(3, 2, 2, 8);
    // Pixel 2 of a 3-byte row starts at byte 6, so red, green and blue are bytes 6, 7 and 8 and
    // come back in reverse order.
    EXPECT_EQ(pixelAt(*target, 2, 1), (Bytes{p.rows[1][8], p.rows[1][7], p.rows[1][6]}));
    auto wide = convert(*rgb, true);
    EXPECT_EQ(pixelAt(*wide, 2, 1), (Bytes{p.rows[1][8], p.rows[1][7], p.rows[1][6], 255}));
    // A target of the wrong format or size is refused.
    EXPECT_FALSE(pngToBitmap(*rgb, createRowImage(3, 2, rgb24Format).get()));
    EXPECT_FALSE(pngToBitmap(*rgba, createRowImage(3, 2, bgr24Format).get()));
    EXPECT_FALSE(pngToBitmap(*rgb, createRowImage(3, 3, bgr24Format).get()));
    EXPECT_FALSE(pngToBitmap(*rgb, nullptr));
}

TEST(PngPicture, PaletteTransparency) {
    // The table covers 256 entries although the palette has 8. Entries 3 and 7 are clear, and
    // pixels 1 and 3 use them.
    Bytes twoClear(256, 255);
    twoClear[3] = 0;
    twoClear[7] = 0;
    auto clear = load(paletteFile(twoClear));
    auto a = convert(*clear);
    EXPECT_EQ(pixelAt(*a, 0, 0), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*a, 1, 0), (Bytes{9, 6, 3, 0})); // entry 3 keeps its colour, alpha 0
    EXPECT_EQ(pixelAt(*a, 2, 0), (Bytes{15, 10, 5, 255}));
    EXPECT_EQ(pixelAt(*a, 3, 0), (Bytes{0, 0, 0, 0})); // the last clear entry is the transparent index

    // Here entry 5, used by pixel 2, is partly transparent at 128 and no entry is 0. The target
    // still has an alpha byte, but it reads 255 in all four pixels.
    Bytes oneHalf(6, 255);
    oneHalf[5] = 128;
    auto single = load(paletteFile(oneHalf));
    EXPECT_EQ(single->transparencyMode(), 1);
    auto b = convert(*single);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(*b, x, 0)[3], 255);

    // An index past the palette.
    auto shortPalette = load(PngFileBuilder()
                                 .header(2, 1, 8, 3)
                                 .chunk("PLTE", {1, 2, 3})
                                 .imageData(PngPicture{2, 1, 8, 3, {{0, 1}}})
                                 .end()
                                 .bytes());
    auto target = createRowImage(2, 1, bgra32Format);
    EXPECT_THROW(pngToBitmap(*shortPalette, target.get()), PngNotAssignable);
}

TEST(PngPicture, GreyLevelsExpand) {
    auto two =
        load(PngFileBuilder().header(4, 1, 2, 0).imageData(PngPicture{4, 1, 2, 0, {{0b00011011}}}).end().bytes());
    auto target = convert(*two);
    // The byte packs the samples 0, 1, 2, 3 from the high bits down; 255 / 3 = 85 spreads them to
    // 0, 85, 170 and 255.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(*target, x, 0), Bytes(3, uint8_t(x * 85)));
    auto greyAlpha = load(test::pngFile(PngPicture{1, 1, 16, 4, {{0xAB, 0xCD, 0x12, 0x34}}}));
    EXPECT_EQ(pixelAt(*convert(*greyAlpha), 0, 0), (Bytes{0xAB, 0xAB, 0xAB, 0x12}));
    auto rgba = load(test::pngFile(PngPicture{1, 1, 8, 6, {{1, 2, 3, 4}}}));
    EXPECT_EQ(pixelAt(*convert(*rgba), 0, 0), (Bytes{3, 2, 1, 4}));
}

TEST(PngPicture, RgbWithATransparentColourShowsOpaque) {
    // The second pixel has the transparent colour (1, 2, 3); both stay as they are.
    auto keyed = load(PngFileBuilder()
                          .header(2, 1, 8, 2)
                          .chunk("tRNS", {0, 1, 0, 2, 0, 3})
                          .imageData(PngPicture{2, 1, 8, 2, {{9, 8, 7, 1, 2, 3}}})
                          .end()
                          .bytes());
    ASSERT_EQ(pngPixelFormat(*keyed, false), bgr24Format);
    auto target = convert(*keyed);
    EXPECT_EQ(pixelAt(*target, 0, 0), (Bytes{7, 8, 9}));
    EXPECT_EQ(pixelAt(*target, 1, 0), (Bytes{3, 2, 1}));
    auto wide = createRowImage(2, 1, bgra32Format);
    ASSERT_TRUE(pngToBitmap(*keyed, wide.get()));
    // Byte 7 is the alpha of the second pixel: 1 * 4 + 3.
    EXPECT_EQ(wide->row(0)[7], 255);
}

TEST(PngPicture, PixelAccess) {
    Bytes none;
    auto palette = load(paletteFile(none));
    // Colours are passed with red in the low byte: pixel 2 has index 5, hence (5, 10, 15). Columns
    // 4 and -1 lie outside and read as 0.
    EXPECT_EQ(palette->pixel(2, 0), 5u | 10u << 8 | 15u << 16);
    EXPECT_EQ(palette->pixel(4, 0), 0u);
    EXPECT_EQ(palette->pixel(-1, 0), 0u);
    ASSERT_NE(palette->palette(), nullptr);
    EXPECT_EQ(palette->palette(), palette->paletteHandle);
    EXPECT_EQ(palette->palette()->version, 0x300);
    // The colour is that of entry 7, so index 7 is what lands in the row.
    palette->setPixel(0, 0, 7u | 14u << 8 | 21u << 16);
    EXPECT_EQ(palette->scanline(0)[0], 7);

    auto grey =
        load(PngFileBuilder().header(4, 1, 2, 0).imageData(PngPicture{4, 1, 2, 0, {{0b00011011}}}).end().bytes());
    EXPECT_EQ(grey->pixel(2, 0), 170u * 0x010101u);
    grey->setPixel(0, 0, 0xFFFFFF);
    // White becomes level 3, which fills the top two bits; the other three samples keep theirs.
    EXPECT_EQ(grey->scanline(0)[0], 0b11011011);

    auto rgb = load(test::pngFile(PngPicture{1, 1, 8, 2, {{1, 2, 3}}}));
    EXPECT_EQ(rgb->pixel(0, 0), 0x030201u);
    rgb->setPixel(0, 0, 0x0A0B0C);
    EXPECT_EQ(rgb->pixel(0, 0), 0x0A0B0Cu);
    EXPECT_EQ(rgb->palette(), nullptr);
}

TEST(PngPicture, GrowCountedBuffer) {
    CountedBuffer<int> buffer;
    // The return value is the count before the call, thus the index of the first new item. Counts
    // run 3, 9, 49 and the storage 8, 16, 64; the last step goes past 56, the next multiple of 8.
    EXPECT_EQ(growCountedBuffer(buffer, 3, 8), 0);
    EXPECT_EQ(buffer.items.size(), 8u);
    EXPECT_EQ(growCountedBuffer(buffer, 6, 8), 3);
    EXPECT_EQ(buffer.count, 9);
    EXPECT_EQ(buffer.items.size(), 16u);
    EXPECT_EQ(growCountedBuffer(buffer, 40, 8), 9);
    EXPECT_EQ(buffer.items.size(), 64u);
    EXPECT_ASSERTION(growCountedBuffer(buffer, 0, 8), "amount");
}

} // namespace
} // namespace zt
