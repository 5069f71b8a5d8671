/*
 * Checks the operations shared by all picture classes: clipping a copy to both pictures, choosing
 * a class in the factory, refusing oversized pictures, and converting or matching by format and
 * class. The factory cases request a class and look at what was really made, since a request for a
 * base class is met by a derived one. The conversion cases go through the same factory and then
 * compare pixel bytes.
 */
#include "imaging/pictures/image.h"

#include <gtest/gtest.h>

#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/picture_limits.h"
#include "imaging/pictures/row_image.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// clipCopyRects changes its arguments in place and returns false when nothing is left to copy.
// Whatever is cut from the left or top of one rectangle has to move the other by the same amount,
// or the picture would shift: x = -3 with width 10 becomes x = 0, width 7 and source x = 3.
TEST(ClipCopyRects, CutsBothSidesAndMovesTheOther) {
    struct Case {
        const char* what;
        int32_t x, y, w, h, sx, sy;
        ImageSize dest, source;
        bool ok;
        // The expected values default to zero and are not looked at for cases that end in false.
        int32_t ex = 0, ey = 0, ew = 0, eh = 0, esx = 0, esy = 0;
    };
    // The last two cases sit at the ends of the 32-bit range. INT32_MAX - 1 plus a width of
    // INT32_MAX does not fit in 32 bits, and INT32_MIN + 1 plus INT32_MAX is exactly 0, so that
    // rectangle ends where the picture begins and is empty.
    const Case cases[] = {
        {"inside", 2, 3, 4, 5, 1, 1, {20, 20}, {20, 20}, true, 2, 3, 4, 5, 1, 1},
        {"cut at the destination's top left", -3, -2, 10, 10, 0, 0, {20, 20}, {20, 20}, true, 0, 0, 7, 8, 3, 2},
        {"cut at the destination's bottom right", 15, 16, 10, 10, 0, 0, {20, 20}, {20, 20}, true, 15, 16, 5, 4, 0, 0},
        {"source point before the source", 0, 0, 10, 10, -4, -1, {20, 20}, {20, 20}, true, 4, 1, 6, 9, 0, 0},
        {"smaller source", 0, 0, 10, 10, 5, 5, {20, 20}, {8, 8}, true, 0, 0, 3, 3, 5, 5},
        {"entirely left", -10, 0, 10, 5, 0, 0, {20, 20}, {20, 20}, false},
        {"entirely above", 0, -5, 10, 5, 0, 0, {20, 20}, {20, 20}, false},
        {"at the destination's width", 20, 0, 5, 5, 0, 0, {20, 20}, {20, 20}, false},
        {"source point at the source's width", 0, 0, 5, 5, 20, 0, {20, 20}, {20, 20}, false},
        {"source point at the source's height", 0, 0, 5, 5, 0, 20, {20, 20}, {20, 20}, false},
        {"empty", 3, 3, 0, 4, 0, 0, {20, 20}, {20, 20}, false},
        {"far outside without overflow", INT32_MAX - 1, 0, INT32_MAX, 1, 0, 0, {20, 20}, {20, 20}, false},
        {"huge rectangle from far left", INT32_MIN + 1, 0, INT32_MAX, 2, 0, 0, {20, 20}, {20, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies, because the call overwrites them and the table is const.
        int32_t x = c.x, y = c.y, w = c.w, h = c.h, sx = c.sx, sy = c.sy;
        ASSERT_EQ(clipCopyRects(x, y, w, h, sx, sy, c.dest, c.source), c.ok);
        // After false the arguments have no promised value, so they are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
        EXPECT_EQ(sx, c.esx);
        EXPECT_EQ(sy, c.esy);
    }
}

TEST(ImageFactory, ClassDecidesWhichLinkAnswers) {
    struct Case {
        const ImageClass* wanted;
        const ImageClass* made;
    };
    // No class, Image and RowImage are all answered with a WrappedImage, which is a kind of both;
    // Bitmap has to be named to be made.
    const Case cases[] = {
        {nullptr, &WrappedImage::classInfo},
        {&Image::classInfo, &WrappedImage::classInfo},
        {&RowImage::classInfo, &WrappedImage::classInfo},
        {&Bitmap::classInfo, &Bitmap::classInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted ? c.wanted->name : "no class");
        // The handler's own address serves as a unique context, so finding it in the new image
        // proves that this very handler was passed along.
        ProgressHandler progress{[](void*, double) { return true; }, &progress};
        Ref<Image> image = imageFactory(3, 2, bgr24Format, c.wanted, nullptr, progress);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->imageClass(), c.made);
        EXPECT_EQ(image->width(), 3);
        EXPECT_EQ(image->format(), bgr24Format);
        EXPECT_EQ(image->progress().context, &progress);
    }
    // No link makes regions, since a region needs a source picture; the factory then answers null
    // and does not throw.
    EXPECT_FALSE(imageFactory(3, 2, bgr24Format, &ImageRegion::classInfo, nullptr, {}));
}

TEST(ImageFactory, PictureOverTheCapIsRefusedBeforeAllocation) {
    // The first two pairs break the limit on a side and the third passes it on both sides but has
    // 400,000,000 pixels. 0xFFFFFFFF would be -1 as a signed number, so the check must come before
    // any such conversion.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{65536, 1}, {1, 65536}, {20000, 20000}, {0xFFFFFFFF, 1}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        EXPECT_THROW(imageFactory(w, h, bgra32Format, nullptr, nullptr, {}), PictureSizeError);
        EXPECT_THROW(imageFactory(w, h, bgra32Format, &Bitmap::classInfo, nullptr, {}), PictureSizeError);
    }
    // 65535 is the largest side accepted, one below the refused 65536.
    EXPECT_TRUE(imageFactory(65535, 1, grey8Format, nullptr, nullptr, {}));
}

TEST(ConvertImage, CopiesIntoANewPictureOfTheWantedFormat) {
    Ref<Bitmap> one = test::bitmapOf(bgra32Format, 1, 1, {1, 2, 3, 4});
    // The clone keeps class and format but must be a separate object, so that writing to one
    // leaves the other alone.
    Ref<Image> copy = one->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), one.get());
    EXPECT_EQ(copy->imageClass(), &Bitmap::classInfo);
    EXPECT_EQ(test::pictureBytes(copy.get()), (Bytes{1, 2, 3, 4}));

    // With no class wanted, the result is a WrappedImage although the source is a Bitmap. Alpha 4
    // is dropped and the other three bytes are reversed.
    Ref<Image> converted = convertImage(one.get(), rgb24Format, nullptr);
    EXPECT_EQ(converted->imageClass(), &WrappedImage::classInfo);
    EXPECT_EQ(test::pictureBytes(converted.get()), (Bytes{3, 2, 1}));
    EXPECT_ASSERTION(convertImage(nullptr, nullptr, nullptr), "source");
}

// A null format or class matches anything, a base class matches its descendants, and a Bitmap is
// not a RowImage.
TEST(ImageMatches, FormatAndClassOrNull) {
    Ref<Bitmap> b = Bitmap::create(1, 1, grey8Format);
    EXPECT_TRUE(b->matches(nullptr, nullptr));
    EXPECT_TRUE(b->matches(grey8Format, &Image::classInfo));
    EXPECT_FALSE(b->matches(bgr24Format, nullptr));
    EXPECT_FALSE(b->matches(nullptr, &RowImage::classInfo));
}

} // namespace
} // namespace zt
