/*
 * Tests pictures that are reached through row pointers: rows supplied by the caller, a wrapped
 * bitmap, and a region cut out of another picture. Regions and borrowing wrappers share pixels
 * with their source, so the cases check both the values seen through them and who keeps the bitmap
 * alive. Copying and filling cut their rectangles to the picture without complaint, whereas
 * reading with a start point outside it is an assertion. Rectangles are given as left, top, right,
 * bottom, with right and bottom excluded.
 */
#include "imaging/pictures/row_image.h"

#include <gtest/gtest.h>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(RowImageCreate, RowsMustMatchTheHeight) {
    uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    // The row pointers alone decide the order: row 0 is the second half of the array, and the
    // stride of -3 is the step from there to row 1.
    Ref<RowImage> image = RowImage::create({3, 2}, grey8Format, {pixels + 3, pixels}, -3);
    EXPECT_EQ(test::pictureBytes(image.get()), (Bytes{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(image->rowStride(), -3);
    EXPECT_ASSERTION(RowImage::create({3, 2}, grey8Format, {pixels}, 0), "row count");
    EXPECT_ASSERTION(RowImage::create({-1, 0}, grey8Format, {}, 0), "negative");
    // A picture without rows is valid as long as the row list is empty too.
    EXPECT_TRUE(RowImage::create({0, 0}, grey8Format, {}, 0));
}

TEST(RowImageReadPixels, BoundsAreAssertions) {
    Ref<WrappedImage> image = test::rowImageOf(bgr24Format, 2, 1, {1, 2, 3, 4, 5, 6});
    // Five bytes hold one whole 3-byte pixel, so a request for two pixels is cut and the result
    // counts bytes, not pixels.
    Bytes out(5, 0);
    // Cut to whole pixels of the buffer and to the rest of the row.
    EXPECT_EQ(image->readPixels(out.data(), 4, 0, 0, 0, 2), 3);
    // From column 1 only one pixel of the row is left, whatever count is asked for. The last two
    // bytes of the buffer stay 0.
    EXPECT_EQ(image->readPixels(out.data(), 4, 0, 1, 0, 5), 3);
    EXPECT_EQ(out, (Bytes{4, 5, 6, 0, 0}));
    // A start at the width or the height is already outside; unlike the count, the start point is
    // not cut.
    EXPECT_ASSERTION(image->readPixels(out.data(), 4, 0, 2, 0, 1), "outside");
    EXPECT_ASSERTION(image->readPixels(out.data(), 4, 0, 0, 1, 1), "outside");
    EXPECT_ASSERTION(image->readPixels(out.data(), 4, -3, 0, 0, 1), "outside");
    Pixel24 pixels[2];
    // The buffer of two pixels is passed with 1, its last index.
    image->readPixels24(pixels, 1, 0, 0, 0, 2);
    EXPECT_EQ(pixels[1], (Pixel24{{4, 5, 6}}));
    // readPixels24 does not shorten the count: column 1 plus two pixels passes the width of 2 and
    // asserts, where readPixels would have returned one pixel.
    EXPECT_ASSERTION(image->readPixels24(pixels, 1, 0, 1, 0, 2), "outside");
    EXPECT_ASSERTION(image->readPixels8(out.data(), 4, 0, 0, 0, 1), "depth");
}

TEST(ImageRegion, CutToTheSourceAndEmptyIsAnAssertion) {
    // The Ref returned by Bitmap::create ends with this statement. The wrapper has to be an owning
    // one, or its rows would point into a released bitmap.
    Ref<WrappedImage> source = WrappedImage::create(Bitmap::create(20, 20, grey8Format).get(), true);
    source->row(0)[0] = 7;
    source->row(9)[9] = 8;
    // The corners (-5, -5) and (10, 10) are cut to 0..10 on both axes, so the region begins at the
    // source's own first pixel and no offset is kept for the part cut away.
    Ref<ImageRegion> region = ImageRegion::create({-5, -5, 10, 10}, source.get(), false);
    EXPECT_EQ(region->width(), 10);
    EXPECT_EQ(region->height(), 10);
    EXPECT_EQ(region->row(0)[0], 7);
    EXPECT_EQ(region->row(9)[9], 8);
    // A region of a region is cut to the region, not to the bitmap under it: 9..30 becomes 9..10,
    // a single pixel, which is source pixel (9, 9).
    Ref<ImageRegion> inner = ImageRegion::create({9, 9, 30, 30}, region.get(), true);
    EXPECT_EQ(inner->width(), 1);
    EXPECT_EQ(inner->row(0)[0], 8);
    // Column 20 is the width, so nothing remains; a region is never empty.
    EXPECT_ASSERTION(ImageRegion::create({20, 0, 30, 5}, source.get(), false), "ImageRegion");
}

TEST(WrappedImage, OwningWrapperKeepsItsBitmap) {
    Ref<Bitmap> bitmap = Bitmap::create(2, 2, bgra32Format);
    Ref<WrappedImage> owning = WrappedImage::create(bitmap.get(), true);
    Ref<WrappedImage> borrowing = WrappedImage::create(bitmap.get(), false);
    // One reference is the local Ref and one the owning wrapper. The borrowing wrapper adds none,
    // so whoever uses it must keep the bitmap alive.
    EXPECT_EQ(bitmap->referenceCount(), 2);
    EXPECT_EQ(owning->row32(1), bitmap->row32(1));
    // A wrapper reports a stride of 0, so callers have to go through the row pointers and must not
    // step by stride.
    EXPECT_EQ(owning->rowStride(), 0);
    owning.reset();
    EXPECT_EQ(bitmap->referenceCount(), 1);
    EXPECT_ASSERTION(WrappedImage::create(nullptr, false), "WrappedImage");
}

// The two premultiplying modes differ in rounding: for red 255 and alpha 128, 255 x 128 >> 8 is
// 127, while 255 x 128 / 255 is 128. The opaque pixel has to come through unchanged in both,
// although the shift alone would turn 10 into 10 x 255 >> 8 = 9.
TEST(RowImageCopyFrom, AlphaModes) {
    struct Case {
        PixelFormat* dest;
        int32_t mode;
        Bytes pixel;
    };
    // Source pixel: blue 0, green 64, red 255, alpha 128; and one opaque pixel.
    const Case cases[] = {
        {bgra32Format, copyPlain, {0, 64, 255, 128, 10, 20, 30, 255}},
        {bgra32Format, copyPremultiplyShift8, {0, 32, 127, 128, 10, 20, 30, 255}},
        {bgra32Format, copyPremultiplyBy255, {0, 32, 128, 128, 10, 20, 30, 255}},
        {bgr24Format, copyPremultiplyBy255, {0, 64, 255, 10, 20, 30}}, // no alpha: a plain copy
    };
    Ref<Bitmap> bitmapSource = test::bitmapOf(bgra32Format, 2, 1, {0, 64, 255, 128, 10, 20, 30, 255});
    Ref<WrappedImage> rowSource = WrappedImage::create(bitmapSource.get(), false);
    for (const Case& c : cases) {
        // The same pixels are offered as a Bitmap and as a row picture, and both must give the
        // same result. The casts give the list one element type.
        for (Image* source : {static_cast<Image*>(bitmapSource.get()), static_cast<Image*>(rowSource.get())}) {
            SCOPED_TRACE(c.dest->name() + " mode " + std::to_string(c.mode) + " from " + source->imageClass()->name);
            Ref<WrappedImage> dest = createWrappedBitmap(2, 1, c.dest);
            dest->copyFrom({0, 0, 2, 1}, source, 0, 0, c.mode);
            EXPECT_EQ(test::pictureBytes(dest.get()), c.pixel);
        }
    }
    Ref<WrappedImage> dest = createWrappedBitmap(2, 1, bgra32Format);
    // The mode is checked against the known values; an alpha value such as 128 is not a mode.
    EXPECT_ASSERTION(dest->copyFrom({0, 0, 2, 1}, rowSource.get(), 0, 0, 128), "alpha mode");
}

TEST(RowImageCopyFrom, ConvertsClipsAndStopsOnProgress) {
    Ref<WrappedImage> source =
        test::rowImageOf(rgb24Format, 3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    Ref<WrappedImage> dest = createWrappedBitmap(2, 2, bgr24Format);
    // The rectangle is cut to the one destination pixel (1, 1), and the source point (1, 0) stays
    // with it. That pixel is red 4, green 5, blue 6 and is stored blue first, after 6 bytes of row
    // 0 and 3 of row 1.
    dest->copyFrom({1, 1, 5, 5}, source.get(), 1, 0, copyPlain);
    EXPECT_EQ(test::pictureBytes(dest.get()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 5, 4}));

    std::vector<double> fractions;
    // Records each fraction and asks to stop by returning false.
    ProgressHandler stop{[](void* context, double fraction) {
                             static_cast<std::vector<double>*>(context)->push_back(fraction);
                             return false;
                         },
                         &fractions};
    Ref<WrappedImage> untouched = createWrappedBitmap(3, 2, rgb24Format);
    untouched->setProgress(stop);
    untouched->copyImage(source.get());
    // The handler is asked with 0.0 before the first row is copied, so stopping there leaves the
    // picture blank, and it is not called again afterwards.
    EXPECT_EQ(test::pictureBytes(untouched.get()), Bytes(18, 0));
    EXPECT_EQ(fractions, (std::vector<double>{0.0}));
}

TEST(RowImageFillRect, ConvertsTheColourOnceAndCuts) {
    Ref<WrappedImage> wide = createWrappedBitmap(2000, 2, bgra32Format);
    // Cut to columns 0 to 1998 of row 1. Checking column 1999 and row 0 catches a right edge taken
    // as included or a top edge that is off by one.
    EXPECT_TRUE(wide->fillRect({-3, 1, 1999, 9}, makeColor(1, 2, 3, 4)));
    EXPECT_EQ(wide->row32(1)[0], makeColor(1, 2, 3, 4));
    EXPECT_EQ(wide->row32(1)[1998], makeColor(1, 2, 3, 4));
    EXPECT_EQ(wide->row32(1)[1999], 0u);
    EXPECT_EQ(wide->row32(0)[5], 0u);

    Ref<WrappedImage> small = createWrappedBitmap(3, 1, rgb565Format);
    EXPECT_TRUE(small->fillRect({1, 0, 3, 1}, makeColor(255, 0, 255, 255)));
    // Full red and blue without green is 0xF81F in 5-6-5, stored low byte first. The first pixel
    // lies left of the rectangle and stays 0.
    EXPECT_EQ(test::pictureBytes(small.get()), (Bytes{0, 0, 0x1F, 0xF8, 0x1F, 0xF8}));
    // Nothing is left after cutting, which is reported as false.
    EXPECT_FALSE(small->fillRect({3, 0, 5, 1}, makeColor(255, 0, 255, 255)));
}

// The picture is asked for as a RowImage and arrives as a WrappedImage, so callers should rely on
// the row interface, not on the exact class.
TEST(CreateRowImage, FactoryGivesAWrappedBitmap) {
    Ref<RowImage> image = createRowImage(4, 3, rgb24Format);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageClass(), &WrappedImage::classInfo);
    EXPECT_EQ(imageBytesPerPixel(image.get()), 3);
    EXPECT_EQ(createRowImageOfSize({5, 6}, grey8Format)->height(), 6);
}

} // namespace
} // namespace zt
