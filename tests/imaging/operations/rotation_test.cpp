/*
 * Checks quarter and half turns of pictures and the ImageOperand through which they hand over
 * their result. A rotation takes the operand's picture and leaves the turned one in
 * operand.picture, so the tests read the result from there and not from the picture they passed
 * in. Reference counts show who holds which picture before and after a replacement.
 */
#include "imaging/operations/rotation.h"

#include <gtest/gtest.h>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Grey pictures in bgr24: each pixel's three bytes are its number.
Ref<WrappedImage> numbered(int32_t w, int32_t h) {
    Bytes bytes;
    for (int32_t i = 0; i < w * h; ++i) bytes.insert(bytes.end(), 3, static_cast<uint8_t>(i + 1));
    return test::rowImageOf(bgr24Format, w, h, bytes);
}

// Takes one byte per pixel, which is enough because numbered writes the same value to the three
// channels; it suits only 3-byte formats.
Bytes numbers(Image* image) {
    Bytes all = test::pictureBytes(image), out;
    for (std::size_t i = 0; i < all.size(); i += 3) out.push_back(all[i]);
    return out;
}

TEST(Rotations, TurnsAsTable) {
    struct Case {
        const char* what;
        RotateHook* hook;
        int32_t w, h;
        int32_t ew, eh;
        Bytes expected;
    };
    const Case cases[] = {
        // 1 2 / 3 4 / 5 6: the top row of the turn holds the left column from bottom to top.
        {"clockwise 2 x 3", &rotateImageClockwise, 2, 3, 3, 2, {5, 3, 1, 6, 4, 2}},
        {"counter-clockwise 2 x 3", &rotateImageCounterClockwise, 2, 3, 3, 2, {2, 4, 6, 1, 3, 5}},
        {"half turn 2 x 3", &rotateImage180, 2, 3, 2, 3, {6, 5, 4, 3, 2, 1}},
        {"half turn 3 x 1 swaps the outer pixels", &rotateImage180, 3, 1, 3, 1, {3, 2, 1}},
        {"half turn 3 x 3", &rotateImage180, 3, 3, 3, 3, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"half turn 1 x 1", &rotateImage180, 1, 1, 1, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<WrappedImage> picture = numbered(c.w, c.h);
        // The operand owns a reference of its own besides the one held by picture, so replacing
        // its picture does not destroy the local one.
        ImageOperand operand(picture.get(), true);
        (*c.hook)({}, operand);
        ASSERT_EQ(operand.picture->width(), c.ew);
        ASSERT_EQ(operand.picture->height(), c.eh);
        EXPECT_EQ(numbers(operand.picture), c.expected);
    }
}

TEST(Rotations, PictureTheOperandDoesNotOwnStaysAsItWas) {
    Ref<WrappedImage> picture = numbered(3, 1);
    {
        // Without ownership the turn has to go into a new picture, which the operand then owns.
        // The inner block ends the operand's life first, so the count of 1 below also proves that
        // its destructor left the borrowed picture alone.
        ImageOperand operand(picture.get(), false);
        rotateImage180({}, operand);
        EXPECT_NE(operand.picture, picture.get());
        EXPECT_TRUE(operand.owns);
        EXPECT_EQ(numbers(operand.picture), (Bytes{3, 2, 1}));
    }
    EXPECT_EQ(numbers(picture.get()), (Bytes{1, 2, 3}));
    EXPECT_EQ(picture->referenceCount(), 1);
}

TEST(Rotations, AlphaPicturesTurnInBgra32AndProgressCanStop) {
    Ref<Bitmap> rgba = test::bitmapOf(rgba32Format, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    ImageOperand operand(rgba.get(), true);
    // A callback that returns false asks the operation to stop; the size and format of the new
    // picture are set even so.
    ProgressHandler stop{[](void*, double) { return false; }, nullptr};
    rotateImageClockwise(stop, operand);
    EXPECT_EQ(operand.picture->format(), bgra32Format);
    EXPECT_EQ(operand.picture->height(), 2);
    // Stopped before the first row: the new picture is still empty.
    EXPECT_EQ(test::pictureBytes(operand.picture), Bytes(8, 0));
    rotateImageCounterClockwise({}, operand);
    EXPECT_EQ(operand.picture->width(), 2);
}

TEST(ImageOperand, ReplacingFreesOnlyOwnedPictures) {
    Ref<Bitmap> first = Bitmap::create(1, 1, grey8Format);
    Ref<Bitmap> second = Bitmap::create(1, 1, grey8Format);
    ImageOperand operand(first.get(), true);
    EXPECT_EQ(first->referenceCount(), 2);
    // The operand's address merely serves as a recognisable context value, to show that the
    // handler is passed on to the new picture.
    ProgressHandler progress{nullptr, &operand};
    // The operand gives up its reference to first, 2 to 1, and takes none on second because owns
    // is false.
    replaceOperandPicture(operand, second.get(), false, progress);
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(second->referenceCount(), 1);
    EXPECT_EQ(second->progress().context, &operand);
    EXPECT_ASSERTION(convertOperand(operand, nullptr, nullptr, {}), "format");
}

} // namespace
} // namespace zt
