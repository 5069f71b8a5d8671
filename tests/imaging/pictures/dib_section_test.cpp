/*
 * These tests pin down how a section lays its pixels out in memory and what comes back when they
 * are drawn, decoded or wrapped as an image. Most cases allocate a section, fill its rows directly
 * and compare raw bytes, because row order, padding and masks are visible only there. Row 0 is the
 * first row in memory, while topDownRow counts from the picture's top, so the two agree only for
 * sections of negative height. Later cases reach the same code through header blocks, the image
 * factory and a display faked by the null driver.
 */
#include "imaging/pictures/dib_section.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/pictures/picture_limits.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/null_driver.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using namespace host;

// Reads the colour table as 32-bit words, since for bit-field sections the table starts with the
// red, green and blue masks. memcpy avoids reading RGBQUAD entries through a pointer of another
// type.
uint32_t mask(const DibSection& s, int i) {
    uint32_t m;
    std::memcpy(&m, reinterpret_cast<const uint8_t*>(s.info().bmiColors) + 4 * i, 4);
    return m;
}

// The stride is the row's bits rounded up to whole 4-byte units, and the padding is what remains
// after whole pixel bytes. For 5 x 24 = 120 bits, 15 bytes become a stride of 16 with padding 1;
// for 9 x 1 bits, 2 bytes become 4 with padding 2.
TEST(DibSectionLayout, StrideAndPaddingAsTable) {
    struct Case {
        int32_t width, bitCount, stride, padding;
    };
    // The last row uses a width of 65535, where 65535 x 4 = 262140 already ends on a 4-byte
    // boundary.
    const Case cases[] = {{5, 24, 16, 1}, {9, 1, 4, 2},   {3, 4, 4, 2},          {3, 8, 4, 1},
                          {3, 16, 8, 2},  {3, 32, 12, 0}, {65535, 32, 262140, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.bitCount));
        Ref<DibSection> s = DibSection::create();
        s->allocate(c.width, 2, c.bitCount);
        EXPECT_EQ(s->stride(), c.stride);
        EXPECT_EQ(s->rowPadding(), c.padding);
        EXPECT_EQ(s->info().bmiHeader.biSizeImage, static_cast<DWORD>(2 * c.stride));
        // Rows ascend in memory for a positive height, so the distance is plus the stride.
        EXPECT_EQ(s->row(1) - s->row(0), c.stride);
    }
}

// Sixteen bits without further detail mean 5-5-5, so red starts at bit 10 and its mask is 0x1F <<
// 10 = 0x7C00. The masks are readable from the table even though the header says BI_RGB.
TEST(DibSectionLayout, MasksOfBitFields) {
    Ref<DibSection> plain = DibSection::create();
    plain->allocate(2, 2, 16);
    EXPECT_EQ(plain->info().bmiHeader.biCompression, BI_RGB);
    EXPECT_EQ(mask(*plain, 0), 0x7C00u);
    EXPECT_EQ(mask(*plain, 1), 0x03E0u);
    EXPECT_EQ(mask(*plain, 2), 0x001Fu);
    Ref<DibSection> fields = DibSection::create();
    fields->allocateBits(nullptr, 2, 2, 16, 5, 6, 5);
    EXPECT_EQ(fields->info().bmiHeader.biCompression, BI_BITFIELDS);
    EXPECT_EQ(mask(*fields, 0), 0xF800u);
    EXPECT_EQ(mask(*fields, 1), 0x07E0u);
    EXPECT_EQ(mask(*fields, 2), 0x001Fu);
    // Six green bits need 8 - 6 = 2 shifts to fill a byte, and red lies above 5 blue and 6 green
    // bits, at position 11.
    EXPECT_EQ(fields->greenShiftUp(), 2);
    EXPECT_EQ(fields->redPosition(), 11);
    Ref<DibSection> full = DibSection::create();
    full->allocateBits(nullptr, 1, 1, 32, 8, 8, 8);
    EXPECT_EQ(mask(*full, 0), 0xFF0000u);
}

TEST(DibSectionLayout, SameLayoutKeepsThePixelsAndTheCapIsChecked) {
    int calls = 0;
    Ref<DibSection> s = DibSection::create();
    // The lambda captures nothing, so it can serve as a plain function pointer; the counter
    // travels through the context pointer and must outlive the section's allocations. The handler
    // returns the section it was given, and the test relies on that for the repeated allocate
    // below.
    s->setOnAllocated({[](void* context, DibSection* section) {
                           ++*static_cast<int*>(context);
                           return section;
                       },
                       &calls});
    s->allocate(4, 4, 24);
    uint8_t* bits = s->bits();
    // Asking for the same width, height and depth again must return the section with its buffer in
    // place and without another callback. Code that holds a bits pointer across such a call
    // depends on it.
    EXPECT_EQ(s->allocate(4, 4, 24), s.get());
    EXPECT_EQ(s->bits(), bits);
    EXPECT_EQ(calls, 1);
    // One more column is a new layout, so the callback runs a second time.
    s->allocate(5, 4, 24);
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(s->allocate(65536, 1, 8), PictureSizeError);
    // Neither side is over 65535 here, so it is the product of 400,000,000 pixels that is refused.
    // The negative height shows that the row count is taken without its sign.
    EXPECT_THROW(s->allocate(20000, -20000, 8), PictureSizeError);
    EXPECT_ASSERTION(s->allocate(2, 2, 12), "12 bits");
}

TEST(DibImage, TopDownPictureOverBottomUpRows) {
    Ref<DibSection> s = DibSection::create();
    s->allocate(2, 3, 24);
    // The image counts rows from the picture's top while the section stores the bottom row first.
    // Picture row 0 is therefore section row 2, and stepping down the picture means stepping back
    // in memory, hence the negative stride.
    Ref<DibImage> image = s->asImage(false);
    EXPECT_EQ(image->format(), bgr24Format);
    EXPECT_EQ(image->rowStride(), -s->stride());
    EXPECT_EQ(image->row(0), s->row(2));
    EXPECT_EQ(image->row(2), s->row(0));
    // A section whose rows are top-down in memory cannot be wrapped: refused before any row is read.
    Ref<DibSection> topDown = DibSection::create();
    topDown->allocate(2, -3, 24);
    EXPECT_ASSERTION(topDown->asImage(false), "top-down");
    // The format's depth has to agree with the section's: a 32-bit format over 24-bit rows would
    // make every row read too long.
    EXPECT_ASSERTION(DibImage::create(s.get(), false, bgra32Format), "24 bits");
    Ref<DibSection> fives = DibSection::create();
    // A 16-bit section allocated without channel widths is 5-5-5, and the image's format must say
    // so rather than 5-6-5.
    fives->allocate(1, 1, 16);
    EXPECT_EQ(fives->asImage(false)->format(), rgb555Format);
}

TEST(DibFactoryLink, AnswersOnlyDibImagesOfServedFormats) {
    for (PixelFormat* format : {grey8Format, rgb565Format, bgr24Format, bgra32Format}) {
        SCOPED_TRACE(format->name());
        // Asking for the DibImage class by name is what brings this link into play; the request
        // below without a class ends at a WrappedImage instead.
        Ref<Image> image = imageFactory(3, 2, format, &DibImage::classInfo, nullptr, {});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->imageClass(), &DibImage::classInfo);
        EXPECT_EQ(image->format(), format);
    }
    // Formats the sections do not serve are passed on, and no other link makes DibImages.
    for (PixelFormat* format : {bgra32PremultipliedFormat, rgb555Format, rgba64Format, rgb24Format})
        EXPECT_FALSE(imageFactory(3, 2, format, &DibImage::classInfo, nullptr, {})) << format->name();
    EXPECT_EQ(imageFactory(3, 2, bgr24Format, nullptr, nullptr, {})->imageClass(), &WrappedImage::classInfo);
}

// The same picture through a section of either row order, drawn into a 24-bit context.
TEST(DibSectionDraw, RoundTripsInBothRowOrders) {
    // Two rows of three 3-byte pixels, 9 bytes each; the stride is 12, so the rows are copied and
    // compared one at a time and the 3 padding bytes stay out of it.
    const Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (int32_t sign : {1, -1}) {
        SCOPED_TRACE(sign);
        Ref<DibSection> source = DibSection::create();
        source->allocate(3, 2 * sign, 24);
        // topDownRow hides the row order, so the same bytes describe the same picture for either
        // sign.
        for (int32_t y = 0; y < 2; ++y) std::memcpy(source->topDownRow(y), pixels.data() + 9 * y, 9);
        for (bool memoryContext : {true, false}) {
            Ref<DibSection> dest = DibSection::create();
            dest->allocate(3, -2, 24);
            if (memoryContext) {
                EXPECT_TRUE(source->drawTo(dest->memoryDC(), 0, 0, 3, 2, 0, 0));
            } else {
                Ref<DibSection> plain = DibSection::create();
                // Set before allocate, so that the pixel buffer is made without a DIB section and
                // drawTo has to work from plain memory.
                plain->setUseDibSection(false);
                plain->allocate(3, 2 * sign, 24);
                for (int32_t y = 0; y < 2; ++y) std::memcpy(plain->topDownRow(y), pixels.data() + 9 * y, 9);
                // Draws two pixels of the picture's top row to column 1 of row 1. They land 3
                // bytes into that row and are the first 6 source bytes; had the row order been
                // mistaken, bytes 10 to 15 would appear instead.
                EXPECT_TRUE(plain->drawTo(dest->memoryDC(), 1, 1, 2, 1, 0, 0));
                EXPECT_EQ(std::memcmp(dest->topDownRow(1) + 3, pixels.data(), 6), 0);
                // Just part of the destination was drawn, so the whole-picture comparison below
                // does not apply.
                continue;
            }
            for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(dest->topDownRow(y), pixels.data() + 9 * y, 9), 0);
        }
    }
}

TEST(DibSectionDraw, ThirtyTwoBitSectionsBlendByAlpha) {
    Ref<DibSection> dest = DibSection::create();
    dest->allocate(3, 1, 24);
    std::memset(dest->row(0), 200, 9);
    Ref<DibSection> source = DibSection::create();
    source->allocate(3, 1, 32);
    // One pixel for each kind of alpha: 0 leaves the destination at 200, 255 replaces it and 128
    // blends. The formula alone would turn the opaque pixel's 10 into 200 - (255 x 190 >> 8) = 11,
    // so the expected 10 also shows that opaque pixels are copied exactly.
    const uint8_t pixels[] = {0, 0, 0, 0, 10, 20, 30, 255, 0, 100, 250, 128};
    std::memcpy(source->row(0), pixels, sizeof pixels);
    EXPECT_TRUE(source->drawTo(dest->memoryDC(), 0, 0, 3, 1, 0, 0));
    // d - ((alpha x (d - s)) >> 8): 200 - (128 x 200 >> 8) = 100, 200 - (128 x 100 >> 8) = 150,
    // 200 - (128 x -50 >> 8) = 225.
    EXPECT_EQ(Bytes(dest->row(0), dest->row(0) + 9), (Bytes{200, 200, 200, 10, 20, 30, 100, 150, 225}));
    // Source column 3 is the width, so nothing remains to be drawn and the answer is false, not an
    // assertion.
    EXPECT_FALSE(source->drawTo(dest->memoryDC(), 0, 0, 3, 1, 3, 0));
}

// Encoded rows arrive bottom row first, so row(0) holds the first decoded line. Runs that leave
// the row are cut without carrying over into the next one, and pixels the data skips keep the
// zeros of the new section.
TEST(DibSectionRle, RunsEscapesAndCutsAtTheEdges) {
    Ref<DibSection> s8 = DibSection::create();
    s8->allocate(4, 3, 8);
    s8->decodeRle8({
        3, 7,             // three pixels of 7
        9, 5,             // a run past the row's end: cut at column 3
        0, 0,             // end of line
        0, 3, 1, 2, 3, 0, // absolute run of three, padded to an even count
        0, 2, 1, 1,       // delta: one right, one up
        2, 9,             // two pixels of 9 from column 4: beyond the row, nothing written
        0, 1,             // end of bitmap
        1, 1,             // never read
    });
    EXPECT_EQ(Bytes(s8->row(0), s8->row(0) + 4), (Bytes{7, 7, 7, 5}));
    EXPECT_EQ(Bytes(s8->row(1), s8->row(1) + 4), (Bytes{1, 2, 3, 0}));
    // The absolute run ends at column 3 and the delta moves to column 4 of row 2, which is the
    // width, so the run of 9s leaves this row empty.
    EXPECT_EQ(Bytes(s8->row(2), s8->row(2) + 4), (Bytes{0, 0, 0, 0}));

    Ref<DibSection> s4 = DibSection::create();
    // Five pixels of 4 bits take 20 bits, so 3 bytes of each row are compared; the low half of the
    // third byte belongs to no pixel.
    s4->allocate(5, 2, 4);
    s4->decodeRle4({
        0, 2, 1, 0,             // delta: start at column 1
        3, 0xAB,                // A, B, A from column 1
        0, 0, 0, 3, 0x12, 0x30, // absolute run of three nibbles: 1, 2, 3
        0, 0, 0, 0,             // end of line past the last row: decoding stops
    });
    // Column 0 was skipped and columns 1 to 3 hold A, B, A. With the left pixel in the high nibble
    // that gives 0x0A, 0xBA, 0x00.
    EXPECT_EQ(Bytes(s4->row(0), s4->row(0) + 3), (Bytes{0x0A, 0xBA, 0x00}));
    EXPECT_EQ(Bytes(s4->row(1), s4->row(1) + 3), (Bytes{0x12, 0x30, 0x00}));
    // Each decoder insists on its own depth: s4 has 4 bits per pixel, so the 8-bit decoder must
    // refuse it.
    EXPECT_ASSERTION(s4->decodeRle8({1, 1}), "RLE");
}

TEST(DibSectionInfo, AllocatedFromAHeaderBlock) {
    BITMAPINFO256 info{};
    // The 40 is the size of BITMAPINFOHEADER, and the negative height asks for top-down rows.
    info.bmiHeader = {40, 2, -2, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(info.bmiColors, masks, sizeof masks);
    Ref<DibSection> s = DibSection::create();
    s->allocateWithInfo(info);
    // The channel widths come from the masks: 0x07E0 has six bits set. The height keeps its sign,
    // because the row order is read from it.
    EXPECT_EQ(s->greenBits(), 6);
    EXPECT_EQ(s->height(), -2);
    BITMAPINFO256 palette{};
    palette.bmiHeader = {40, 1, 1, 1, 8, BI_RLE8, 0, 0, 0, 0, 0};
    palette.bmiColors[5] = {1, 2, 3, 0};
    s->allocateWithInfo(palette);
    // BI_RLE8 describes how a file's pixels are packed, whereas the section holds them unpacked,
    // so its own header has to say BI_RGB.
    EXPECT_EQ(s->info().bmiHeader.biCompression, BI_RGB);
    // RGBQUAD stores blue, green, red, so the third byte of {1, 2, 3, 0} is red.
    EXPECT_EQ(s->info().bmiColors[5].rgbRed, 3);
}

// Runs both widths in one process, so an answer kept from the first display would fail the second
// pass.
TEST(ProbeScreen565, GreenWidthOfTheScreen) {
    test::ScopedDisplayFacts saved;
    for (int32_t green : {5, 6}) {
        DisplayInfo display;
        display.bitsPerPixel = 16;
        display.greenBits16 = green;
        test::nullDriver().setDisplays({display});
        EXPECT_EQ(probeScreen565(), green);
        Ref<DibSection> s = DibSection::create();
        // A bit count of 0 means the screen's depth. The section then takes the probed green width
        // as well, so 16 bits may be either 5-5-5 or 5-6-5.
        s->allocate(1, 1, 0);
        EXPECT_EQ(s->bitCount(), 16);
        EXPECT_EQ(s->greenBits(), green);
    }
    EXPECT_ASSERTION(dibPixelFormat(12), "12 bits");
    EXPECT_EQ(dibPixelFormat(15), rgb555Format);
}

TEST(CreateDibImage, CopiesThroughTheFactory) {
    Ref<WrappedImage> source = test::rowImageOf(rgb24Format, 2, 1, {1, 2, 3, 4, 5, 6});
    // Going from red first to blue first turns {1, 2, 3} into {3, 2, 1}.
    Ref<Image> copy = convertImage(source.get(), bgr24Format, &DibImage::classInfo);
    ASSERT_TRUE(copy);
    EXPECT_EQ(test::pictureBytes(copy.get()), (Bytes{3, 2, 1, 6, 5, 4}));
    Ref<DibImage> grey = createDibImage(2, 2, 8);
    // An 8-bit section made this way carries a grey ramp, in which index 200 shows as grey 200.
    EXPECT_EQ(grey->dib()->info().bmiColors[200].rgbGreen, 200);
}

} // namespace
} // namespace zt
