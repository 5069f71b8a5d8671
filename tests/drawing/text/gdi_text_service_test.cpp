/*
 * Checks the live GDI text service from measurement to pixels. The global textService first
 * measures the box test font, whose sizes can be worked out by hand, and then renders text into
 * image handles whose rows are read back byte by byte. The tests follow one path: a FontSpec goes
 * in, a handle and an offset come out, and pictureOf unwraps the handle to the picture that pixel
 * reads. Pictures backed by a text DIB add to a shared live count, so handles have to be released
 * before a test can expect that count to be 0.
 */
#include "drawing/text/gdi_text_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/text/text_dib.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/dib_section.h"
#include "tests/drawing/text/text_fixture.h"

namespace zt {
namespace {

// Gives null when the handle's source is not a bitmap source or its image has no rows, so callers
// check before reading. The pointer is borrowed: the handle must outlive its use. The handle
// itself must not be null, since it is dereferenced at once.
RowImage* pictureOf(ImageHandle* handle) {
    auto* source = dynamic_cast<BitmapImageSource*>(handle->source());
    return source ? imageAs<RowImage>(source->image()) : nullptr;
}

// Points at the pixel's first byte: blue, green, red, then alpha in 32-bit pictures. Nothing
// checks x or y here, so callers stay within the picture's width and height.
const uint8_t* pixel(RowImage* picture, int32_t x, int32_t y) {
    return picture->row(y) + static_cast<intptr_t>(x) * picture->bytesPerPixel();
}

TEST(GdiTextService, IsTheTextServiceFromStartUp) {
    ASSERT_NE(textService, nullptr);
    EXPECT_NE(dynamic_cast<GdiTextService*>(textService), nullptr);
    FontSpec font;
    textService->defaultFont(font);
    EXPECT_EQ(font.face.text(), u"sans-serif");
    EXPECT_EQ(font.size, 9);
    EXPECT_TRUE(font.transparent); // the message font, drawn without its background
    EXPECT_EQ(font.backgroundColor, makeRgbTriple(240, 240, 240));
}

TEST(GdiTextService, MeasuresThroughTheScreen) {
    FontExtents extents;
    textService->fontExtents(extents, test::boxFont());
    EXPECT_EQ(extents.height, 24);
    int32_t position = 0, thickness = 0;
    textService->outlineMetrics(test::boxFont(), position, thickness);
    EXPECT_EQ(position, -6);
    EXPECT_EQ(thickness, 2);
    // Both start at 1, a value the call must replace, so outputs left untouched would fail. The
    // width is the advances J 6 and R 7 plus the overhangs 2 and 3, which makes 18.
    int32_t leading = 1, trailing = 1;
    EXPECT_EQ(textService->measureText(test::boxFont(), u"JR", 1, 2, leading, trailing), 18);
    EXPECT_EQ(leading, -2);
    EXPECT_EQ(trailing, -3);
    EXPECT_EQ(textService->textWidth(test::boxFont(), u"JR", 1, 2), 18);
}

TEST(GdiTextService, TwoThreadsMeasureDifferentFontsAtOnce) {
    std::vector<int32_t> widths(2);
    // Each thread gets its own copy of the font and adds only to its own slot. The vector is never
    // resized while they run, so it needs no lock.
    auto measure = [&widths](int32_t slot, FontSpec font, const char16_t* text) {
        for (int i = 0; i < 100; ++i) widths[slot] += textService->textWidth(font, text, 1, 2);
    };
    std::thread a(measure, 0, test::boxFont(), u"HL"),
        b(measure, 1, test::fontOf(test::monoFace, test::boxPoints), u"AB");
    // Both joins must come before the sums are read, or the reads would race with the additions.
    a.join();
    b.join();
    EXPECT_EQ(widths[0], 100 * 18); // H 10, L 8
    EXPECT_EQ(widths[1], 100 * 24);
}

// Every edge of the box glyph falls on a whole pixel, so alpha can only be 0 or 255 and the
// comparison can be exact. Pixels without ink keep the background colour at alpha 0. Black on
// white and white on black cover the two ends of the channel range.
TEST(RenderText, TransparentBoxGlyphTakesStraightAlpha) {
    struct Colors {
        RgbTriple text, background;
    };
    for (const Colors& c : {Colors{makeRgbTriple(200, 100, 50), makeRgbTriple(10, 20, 30)},
                            {makeRgbTriple(0, 0, 0), makeRgbTriple(255, 255, 255)},
                            {makeRgbTriple(255, 255, 255), makeRgbTriple(0, 0, 0)}}) {
        FontSpec font = test::fontOf(test::boxFace, test::boxPoints, 0, true, c.text, c.background);
        // Starts away from the origin to show that renderText overwrites it; H has no overhang, so
        // the result is 0, 0.
        PixelPoint offset{9, 9};
        Ref<ImageHandle> handle = textService->renderText(font, u"H", 1, 1, offset);
        ASSERT_TRUE(handle);
        RowImage* picture = pictureOf(handle.get());
        ASSERT_NE(picture, nullptr);
        // Inner 10 (the advance) and one more; the cell's height. H's ink: columns 1..8, rows 4..17.
        EXPECT_EQ(picture->width(), 11);
        EXPECT_EQ(picture->height(), 24);
        EXPECT_EQ(picture->format(), bgra32Format);
        EXPECT_EQ(offset, (PixelPoint{0, 0}));
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 11; ++x) {
                const uint8_t* p = pixel(picture, x, y);
                const bool ink = x >= 1 && x < 9 && y >= 4 && y < 18;
                ASSERT_EQ(p[3], ink ? 255 : 0) << x << ", " << y;
                const RgbTriple colour{p[0], p[1], p[2]};
                ASSERT_EQ(colour, ink ? c.text : c.background) << x << ", " << y;
            }
    }
}

TEST(RenderText, AntiAliasedPixelsRecomposeOverTheBackground) {
    for (auto [text, background] : {std::pair{makeRgbTriple(200, 100, 50), makeRgbTriple(10, 20, 30)},
                                    {makeRgbTriple(0, 0, 0), makeRgbTriple(255, 255, 255)},
                                    {makeRgbTriple(40, 220, 90), makeRgbTriple(250, 10, 128)}}) {
        // The same text drawn over its background is what the transparent picture must give back.
        FontSpec font = test::fontOf(test::sansFace, 17, 0, false, text, background);
        PixelPoint offset;
        Ref<ImageHandle> opaque = textService->renderText(font, u"oe", 1, 2, offset);
        // Only this flag differs between the two renderings, so any other difference in the pixels
        // comes from recovering the alpha.
        font.transparent = true;
        Ref<ImageHandle> clear = textService->renderText(font, u"oe", 1, 2, offset);
        RowImage* drawn = pictureOf(opaque.get());
        RowImage* recovered = pictureOf(clear.get());
        ASSERT_TRUE(drawn && recovered);
        EXPECT_EQ(drawn->format(), bgr24Format);
        ASSERT_EQ(drawn->width(), recovered->width()); // no overhangs: both boxes agree
        ASSERT_EQ(drawn->height(), recovered->height());
        int partial = 0;
        // Same byte order as the pixels, so one index c serves the background and both pictures.
        const uint8_t b[3] = {background.blue, background.green, background.red};
        for (int32_t y = 0; y < drawn->height(); ++y)
            for (int32_t x = 0; x < drawn->width(); ++x) {
                const uint8_t* p = pixel(drawn, x, y);
                const uint8_t* q = pixel(recovered, x, y);
                // Counts the pixels that are neither clear nor solid. Without enough of them the
                // loop would pass on plain 0 and 255 alpha and prove nothing about anti-aliasing.
                if (q[3] > 0 && q[3] < 255) ++partial;
                // Composes straight alpha over the background. With text 200, background 10 and
                // alpha 128, it gives 10 + 190 * 128 / 255, about 105.4. The recovered bytes are
                // whole numbers, so a difference of 1 is allowed.
                for (int32_t c = 0; c < 3; ++c)
                    ASSERT_NEAR(b[c] + (q[c] - b[c]) * q[3] / 255.0, p[c], 1.0) << x << ", " << y << " channel " << c;
            }
        EXPECT_GT(partial, 10);
    }
}

TEST(RenderText, OpaqueBackgroundAndOverhangs) {
    // J reaches 2 px before the pen, R 3 px past its advance: the opaque box holds both.
    FontSpec font =
        test::fontOf(test::boxFace, test::boxPoints, 0, false, makeRgbTriple(0, 0, 0), makeRgbTriple(1, 2, 3));
    PixelPoint offset;
    Ref<ImageHandle> handle = textService->renderText(font, u"JR", 1, 2, offset);
    RowImage* picture = pictureOf(handle.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->format(), bgr24Format);
    EXPECT_EQ(offset, (PixelPoint{-2, 0}));
    // leading -2, width 18, inner 23: from -2 to max(21, 18) + 1.
    EXPECT_EQ(picture->width(), 24);
    // Column 0 is 2 px before the pen: J's ink starts there; the last column is background.
    EXPECT_EQ(pixel(picture, 0, 10)[0], 0);
    // The background is red 1, green 2, blue 3 and blue is stored first, so byte 0 is 3 and byte 2
    // is 1.
    EXPECT_EQ(pixel(picture, 23, 10)[0], 3);
    EXPECT_EQ(pixel(picture, 23, 10)[2], 1);
}

TEST(RenderText, AnUnderlineMayReachBelowTheCell) {
    PixelPoint offset;
    Ref<ImageHandle> handle = textService->renderText(test::boxFont(fontUnderline), u"H", 1, 1, offset);
    RowImage* picture = pictureOf(handle.get());
    ASSERT_NE(picture, nullptr);
    // Ascent 18 + 6 below the baseline + 2 thick = 26 rows, the underline in the last two.
    EXPECT_EQ(picture->height(), 26);
    EXPECT_EQ(pixel(picture, 5, 25)[3], 255);
    // Row 23 is the last row of the 24-row cell, just above the underline in rows 24 and 25, so it
    // must stay clear.
    EXPECT_EQ(pixel(picture, 5, 23)[3], 0);
}

TEST(RenderText, NothingForAnEmptyOrOutOfRangePart) {
    PixelPoint offset{5, 5};
    // Start 3 lies past the two characters. The result is a null handle, yet the offset is still
    // reset to 0, 0.
    EXPECT_FALSE(textService->renderText(test::boxFont(), u"HL", 3, 1, offset));
    EXPECT_EQ(offset, (PixelPoint{0, 0}));
    EXPECT_FALSE(textService->renderText(test::boxFont(), u"HL", 1, 0, offset));
    EXPECT_FALSE(textService->renderText(test::boxFont(), u"", 1, 5, offset));
    // A start before the text counts from the first character.
    Ref<ImageHandle> handle = textService->renderText(test::boxFont(), u"HL", -3, 1, offset);
    ASSERT_TRUE(handle);
    // The count of 1 is kept whole when the start moves up to 1, so H alone is drawn: its advance
    // of 10 and one more.
    EXPECT_EQ(pictureOf(handle.get())->width(), 11);
}

TEST(RenderText, AMillionPointTextIsRefusedByThePictureCap) {
    // Capped at 16 384 px per em: four H's are 32 768 px wide and 19 661 high, beyond the cap.
    PixelPoint offset{5, 5};
    // The same text at the usual size must succeed, so that the refusal below can only come from
    // the size. The temporary handle is gone by the end of the statement, which lets the live
    // count return to 0.
    EXPECT_TRUE(textService->renderText(test::boxFont(), u"HHHH", 1, 4, offset));
    EXPECT_FALSE(textService->renderText(test::fontOf(test::boxFace, 1e6f), u"HHHH", 1, 4, offset));
    EXPECT_EQ(textDibCount(), 0);
}

TEST(RenderText, TheTwoHundredAndFirstLivePictureIsAPlainBitmap) {
    // A picture still alive from elsewhere would use up a place under the cap and move the
    // fallback to an earlier index.
    ASSERT_EQ(textDibCount(), 0);
    std::vector<Ref<ImageHandle>> handles;
    PixelPoint offset;
    for (int32_t i = 0; i < maxLiveTextDibs + 1; ++i)
        handles.push_back(textService->renderText(test::boxFont(), u"L", 1, 1, offset));
    for (int32_t i = 0; i < maxLiveTextDibs; ++i) ASSERT_NE(imageAs<DibImage>(pictureOf(handles[i].get())), nullptr);
    RowImage* last = pictureOf(handles.back().get());
    EXPECT_EQ(imageAs<DibImage>(last), nullptr);
    EXPECT_NE(imageAs<WrappedImage>(last), nullptr);
    EXPECT_EQ(pixel(last, 3, 10)[3], 255); // L's ink, copied
    // The plain bitmap is not counted, so the count stops at the cap although one more handle is
    // alive.
    EXPECT_EQ(textDibCount(), maxLiveTextDibs);
    // Dropping the handles must give back every place under the cap.
    handles.clear();
    EXPECT_EQ(textDibCount(), 0);
}

} // namespace
} // namespace zt
