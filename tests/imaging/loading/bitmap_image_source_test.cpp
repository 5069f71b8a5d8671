/*
 * Checks what handleFromImage builds for null, a bitmap, a row image and a picture of some other
 * class. Bitmaps are wrapped, row images are used as they are, and other pictures are copied.
 * Reference counts show who still holds the original.
 */
#include "imaging/loading/bitmap_image_source.h"

#include <gtest/gtest.h>

#include "imaging/pictures/dib_section.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(HandleFromImage, EachClassOfPicture) {
    EXPECT_FALSE(handleFromImage(nullptr, true, u"none"));

    Ref<Bitmap> bitmap = test::bitmapOf(bgr24Format, 2, 1, {1, 2, 3, 4, 5, 6});
    {
        // The inner block ends the handle's life, so the count after it shows whether the handle
        // let go of the bitmap.
        Ref<ImageHandle> handle = handleFromImage(bitmap.get(), false, u"bitmap");
        EXPECT_EQ(handle->info().name, u"bitmap");
        EXPECT_EQ(handle->info().width, 2);
        Image* full = handle->bitmap();
        EXPECT_EQ(full->imageClass(), &WrappedImage::classInfo);
        EXPECT_EQ(static_cast<WrappedImage*>(full)->source(), bitmap.get());
        // Asking for the Bitmap class gives the original object, while bitmap() above gives the
        // wrapper around it.
        EXPECT_EQ(handle->source()->level(0, nullptr, &Bitmap::classInfo), bitmap.get());
    }
    EXPECT_EQ(bitmap->referenceCount(), 1);

    Ref<WrappedImage> rows = test::rowImageOf(bgr24Format, 2, 1, {1, 2, 3, 4, 5, 6});
    Ref<ImageHandle> kept = handleFromImage(rows.get(), true, u"rows");
    EXPECT_EQ(kept->bitmap(), rows.get());
    // One reference is the test's own, the other is held through the handle.
    EXPECT_EQ(rows->referenceCount(), 2);
    EXPECT_EQ(kept->source()->level(1, nullptr, nullptr)->width(), 1);
}

// A picture class that is neither a bitmap nor a row image.
class PlainPicture : public Image {
public:
    PlainPicture() { setGeometry(2, 1, grey8Format); }
    // Pixel x has the value 40 + x, and the result is the number of pixels up to the right edge: x
    // = 1 with count 2 writes 41 and returns 1.
    intptr_t readPixels(uint8_t* buffer, intptr_t, intptr_t byteOffset, int32_t x, int32_t, int32_t count) override {
        for (int32_t i = 0; i < count && x + i < 2; ++i) buffer[byteOffset + i] = static_cast<uint8_t>(40 + x + i);
        return std::min(count, 2 - x);
    }
    void readElements(void*, intptr_t, intptr_t, int32_t, int32_t, int32_t, int32_t) override {}
};

TEST(HandleFromImage, OtherPicturesAreCopiedIntoRows) {
    auto plain = Ref<PlainPicture>::adopt(new PlainPicture);
    Ref<ImageHandle> handle = handleFromImage(plain.get(), true, u"plain");
    Image* full = handle->bitmap();
    EXPECT_NE(full, plain.get());
    EXPECT_EQ(test::pictureBytes(full), (Bytes{40, 41}));
    // The handle keeps the copy and holds no reference to the original.
    EXPECT_EQ(plain->referenceCount(), 1);
}

} // namespace
} // namespace zt
