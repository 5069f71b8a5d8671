/*
 * Checks the steps that put a label on a placeholder picture: taking the text from a file name,
 * finding its place, blending it in and rendering it. Text and place are compared as plain values
 * and the overlay on tiny hand-made bitmaps. The rendered label is checked by its size, colour and
 * alpha rather than by exact pixels.
 */
#include "drawing/placeholders/placeholder_label.h"

#include <gtest/gtest.h>

#include "drawing/drawing_constants.h"
#include "foundation/text/utf16.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(PlaceholderLabel, TextIsTheExtensionInCapitalsWithoutItsDot) {
    // The last dot counts, so archive.tar.flac gives FLAC, but a dot in a folder name does not:
    // folder.d/readme has no extension.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"song.wav", u"WAV"}, {u"Folder/b.Mp3", u"MP3"}, {u"archive.tar.flac", u"FLAC"},
        {u"README", u""},      {u"folder.d/readme", u""}, {u"", u""},
    };
    for (const auto& [name, label] : cases) EXPECT_EQ(placeholderLabelText(name), label) << utf16ToUtf8(name);
}

TEST(PlaceholderLabel, SitsCentredAboveTheBottomAndAWideOneStartsLeftOfThePicture) {
    // Centring gives x = (256 - 100) / 2 = 78; y leaves placeholderLabelBottom pixels free under
    // the label.
    EXPECT_EQ(labelPosition({256, 256}, {100, 40}), (PixelPoint{78, 256 - 40 - placeholderLabelBottom}));
    // Truncated toward zero, as an odd difference and a negative one show.
    EXPECT_EQ(labelPosition({256, 256}, {101, 40}).x, 77);
    EXPECT_EQ(labelPosition({256, 256}, {301, 40}).x, -22);
}

TEST(PlaceholderLabel, OverlayBlendsWhereBothOverlapFromNoLessThanZero) {
    // Destination 4 x 2, opaque blue; source 3 x 1: opaque red, half-transparent green, clear.
    Ref<Bitmap> destination = Bitmap::create(4, 2, bgra32Format);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) destination->row32(y)[x] = 0xFF0000FF;
    Ref<Bitmap> source = test::bitmapOf(bgra32Format, 3, 1, {0, 0, 255, 255, /**/ 0, 255, 0, 128, /**/ 9, 9, 9, 0});
    // The expected mix comes from blendPixel itself, so the test follows its rounding.
    Color half = 0xFF0000FF;
    blendPixel(reinterpret_cast<uint8_t*>(&half), 0x8000FF00);

    // A place left of and above the picture counts as (0, 0): the label is laid from x = 0.
    Ref<Bitmap> left = Bitmap::create(4, 2, bgra32Format);
    left->copyImage(destination.get());
    overlayPicture(left.get(), source.get(), -5, -3);
    EXPECT_EQ(left->row32(0)[0], 0xFFFF0000u);
    EXPECT_EQ(left->row32(0)[1], half);
    EXPECT_EQ(left->row32(0)[2], 0xFF0000FFu);
    EXPECT_EQ(left->row32(0)[3], 0xFF0000FFu);
    EXPECT_EQ(left->row32(1)[0], 0xFF0000FFu);

    // Cut at the right and bottom edges.
    overlayPicture(destination.get(), source.get(), 3, 1);
    // At (3, 1) the red pixel lands in the last column and the other two fall outside.
    EXPECT_EQ(destination->row32(1)[3], 0xFFFF0000u);
    EXPECT_EQ(destination->row32(1)[2], 0xFF0000FFu);
    // x = 4 and y = 2 are one past the last column and row, so neither call draws anything.
    overlayPicture(destination.get(), source.get(), 4, 0);
    overlayPicture(destination.get(), source.get(), 0, 2);
    EXPECT_EQ(destination->row32(0)[0], 0xFF0000FFu);
}

TEST(PlaceholderLabel, IsGreyCapitalsScaledToTheLabelHeight) {
    Ref<ImageHandle> label = renderLabel(u"WAV");
    ASSERT_TRUE(label);
    auto* picture = imageAs<Bitmap>(label->source()->level(0, bgra32Format, &Bitmap::classInfo));
    ASSERT_TRUE(picture);
    EXPECT_NEAR(picture->height(), placeholderLabelHeight, 2);
    EXPECT_GT(picture->width(), picture->height());
    int32_t opaque = 0;
    for (int32_t y = 0; y < picture->height(); ++y)
        for (int32_t x = 0; x < picture->width(); ++x) {
            const Color pixel = picture->row32(y)[x];
            if (pixel >> 24 == 0) continue;
            // Smooth edges may change a pixel's alpha but not its colour.
            EXPECT_EQ(colorWithoutAlpha(pixel), colorWithoutAlpha(placeholderLabelColor));
            if (pixel >> 24 == 255) ++opaque;
        }
    // A wholly clear picture would pass the loop, which skips clear pixels.
    EXPECT_GT(opaque, 0);
}

} // namespace
} // namespace zt
