/*
 * Checks how a Bitmap is created, read, copied into and filled, mostly at the edges of its area.
 * Rectangles that reach outside are cut to the picture, and the byte reader shortens a run at the
 * row's end, while the typed readers assert instead. Expected bytes are written in memory order,
 * low byte first for 16-bit pixels.
 */
#include "imaging/pictures/bitmap.h"

#include <gtest/gtest.h>

#include "imaging/pictures/picture_limits.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(BitmapCreate, ChecksSizeFormatAndCap) {
    Ref<Bitmap> b = Bitmap::create(3, 2, rgba64Format);
    EXPECT_EQ(test::pictureBytes(b.get()), Bytes(48, 0));
    EXPECT_ASSERTION(Bitmap::create(0, 1, grey8Format), "0 x 1");
    EXPECT_ASSERTION(Bitmap::create(1, 1, nullptr), "format");
    // Bad arguments assert, but too large a size throws, so a caller can handle it. 16385 x 16385
    // is refused for its 268468225 pixels, although both sides are far below 65536.
    EXPECT_THROW(Bitmap::create(65536, 1, grey8Format), PictureSizeError);
    EXPECT_THROW(Bitmap::create(16385, 16385, grey8Format), PictureSizeError);
}

TEST(BitmapReadPixels, ByteReaderCutsTypedReadersAssert) {
    Ref<Bitmap> b = test::bitmapOf(rgb565Format, 3, 1, {1, 2, 3, 4, 5, 6});
    Bytes out(8, 0);
    // The second argument is the last usable index of the buffer, not its length, and the third is
    // where writing starts. From column 1 of 3 only two pixels remain of the ten asked for, so 4
    // bytes are written.
    EXPECT_EQ(b->readPixels(out.data(), 7, 1, 1, 0, 10), 4);
    EXPECT_EQ(out, (Bytes{0, 3, 4, 5, 6, 0, 0, 0}));
    EXPECT_EQ(b->readPixels(out.data(), 7, 0, 2, 0, 0), 0);
    EXPECT_ASSERTION(b->readPixels(out.data(), 2, 0, 0, 0, 3), "too short");
    EXPECT_ASSERTION(b->readPixels(out.data(), 7, 0, 3, 0, 1), "outside");
    EXPECT_ASSERTION(b->readPixels(out.data(), 7, -1, 0, 0, 1), "outside");

    uint16_t values[4] = {};
    b->readPixels16(values, 3, 1, 0, 0, 3);
    EXPECT_EQ(values[1], 0x0201);
    EXPECT_EQ(values[3], 0x0605);
    EXPECT_ASSERTION(b->readPixels16(values, 3, 0, 1, 0, 3), "outside");
    // Indices 2 and 3 leave room for two values where three are asked for.
    EXPECT_ASSERTION(b->readPixels16(values, 3, 2, 0, 0, 3), "too short");
    uint32_t words[3];
    EXPECT_ASSERTION(b->readPixels32(words, 2, 0, 0, 0, 1), "depth");
}

TEST(BitmapCopyFrom, ClipsAndConverts) {
    // 3 x 2 source in bgra32: pixel values 10 * row + column in the blue byte.
    Ref<Bitmap> source =
        test::bitmapOf(bgra32Format, 3, 2, {0, 0, 0, 9, 1, 0, 0, 9, 2, 0, 0, 9, 10, 0, 0, 9, 11, 0, 0, 9, 12, 0, 0, 9});
    Ref<Bitmap> same = Bitmap::create(2, 2, bgra32Format);
    same->copyFrom({-1, 0, 2, 2}, source.get(), 0, 1);
    // The cut column moves the source point to column 1; only row 1 of the source exists.
    EXPECT_EQ(test::pictureBytes(same.get()), (Bytes{11, 0, 0, 9, 12, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}));

    Ref<Bitmap> other = Bitmap::create(3, 1, rgb24Format);
    other->copyFrom({1, 0, 3, 1}, source.get(), 1, 1);
    EXPECT_EQ(test::pictureBytes(other.get()), (Bytes{0, 0, 0, 0, 0, 11, 0, 0, 12}));
    // Source column 3 is just past the last one, so nothing is copied and the earlier bytes stay.
    other->copyFrom({0, 0, 3, 1}, source.get(), 3, 0);
    EXPECT_EQ(test::pictureBytes(other.get()), (Bytes{0, 0, 0, 0, 0, 11, 0, 0, 12}));
}

TEST(FillBitmapRect, ColourAtEachDepth) {
    const Color color = makeColor(0xF0, 0x84, 0x18, 0x80);
    struct Case {
        PixelFormat* format;
        Bytes pixel;
    };
    // In 5-6-5, 0xF0 >> 3 = 30, 0x84 >> 2 = 33 and 0x18 >> 3 = 3 pack to 0xF423, stored as 0x23,
    // 0xF4.
    const Case cases[] = {
        {grey8Format, {(0xF0 + 0x84 + 0x18) / 3}},
        {rgb565Format, {0x23, 0xF4}},                // red 30 << 11 | green 33 << 5 | blue 3
        {rgb555Format, {0x03, 0x7A}},                // red 30 << 10 | green 16 << 5 | blue 3
        {findPixelFormat("A1R5G5B5"), {0x03, 0x7A}}, // any other 2-byte format: 5-5-5
        {bgr24Format, {0x18, 0x84, 0xF0}},
        {bgra32Format, {0x18, 0x84, 0xF0, 0x80}},
        {rgba64Format, {0, 0, 0, 0, 0, 0, 0, 0}}, // no fill for wider pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format->name());
        Ref<Bitmap> b = Bitmap::create(3, 2, c.format);
        // Cut to the 3 x 2 picture, the rectangle leaves only pixel (2, 0), which is why the
        // expected colour starts two pixels into the bytes.
        fillBitmapRect(b.get(), {2, -5, 9, 1}, color);
        Bytes expected(b->bytesPerPixel() * 6, 0);
        std::copy(c.pixel.begin(), c.pixel.end(), expected.begin() + 2 * b->bytesPerPixel());
        EXPECT_EQ(test::pictureBytes(b.get()), expected);
    }
}

} // namespace
} // namespace zt
