/*
 * Builds device-independent bitmap blocks byte by byte, puts them on the clipboard and checks what
 * readDib and image make of them, then goes the other way with setDib and setImage. The small
 * builders at the top produce header, palette, masks and pixels, which the tests join in that
 * order, as the format lays them out. Damaged blocks matter as much as good ones: sizes, colour
 * counts and run lengths that disagree with the block must neither be followed past its end nor
 * write outside the section. The fixture empties the clipboard before each test and compares the
 * number of live global blocks after it, so a block lost on a failure path also fails the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/leak_report.h"
#include "host/gdi/gdi.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/dib_section.h"
#include "platform/clipboard/clipboard.h"
#include "tests/platform/clipboard/clipboard_fixture.h"

namespace zt::test {
namespace {

using host::BI_BITFIELDS;
using host::BI_RGB;
using host::BI_RLE4;
using host::BI_RLE8;
using host::CF_DIB;

// Writes the lowest byte first, the byte order of the bitmap header: 40 becomes 28 00 00 00 in
// hexadecimal. A negative height cast to unsigned keeps its two's complement bits, so -2 becomes
// FE FF FF FF.
void put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A BITMAPINFOHEADER: size 40, the given fields, one plane, no resolution.
Bytes header(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression, uint32_t sizeImage = 0,
             uint32_t colorsUsed = 0) {
    // The fields add up to exactly 40 bytes, the size stated in the first one. Zero for the image
    // size and the colour count are the format's own defaults, so a test passes them only to state
    // something unusual.
    Bytes h;
    put32(h, 40);
    put32(h, static_cast<uint32_t>(width));
    put32(h, static_cast<uint32_t>(height));
    h.push_back(1); // planes
    h.push_back(0);
    h.push_back(static_cast<uint8_t>(bitCount));
    h.push_back(static_cast<uint8_t>(bitCount >> 8));
    put32(h, compression);
    put32(h, sizeImage);
    put32(h, 0); // pixels per metre
    put32(h, 0);
    put32(h, colorsUsed);
    put32(h, 0); // important colours
    return h;
}

// A palette of n entries, entry i being (blue i, green 2i, red 3i).
Bytes palette(int32_t n) {
    Bytes p;
    // The casts wrap for larger entries: entry 200 has green 400 - 256 = 144 and red 600 - 512 =
    // 88. Checks against the palette have to apply the same cast.
    for (int32_t i = 0; i < n; ++i) {
        p.push_back(static_cast<uint8_t>(i));
        p.push_back(static_cast<uint8_t>(2 * i));
        p.push_back(static_cast<uint8_t>(3 * i));
        p.push_back(0);
    }
    return p;
}

// With bit fields these three masks stand directly behind the 40-byte header, so the pixels start
// at byte 52.
Bytes masks(uint32_t red, uint32_t green, uint32_t blue) {
    Bytes m;
    put32(m, red);
    put32(m, green);
    put32(m, blue);
    return m;
}

// Copies whole rows with their padding. The count comes from rowCount because height can be
// negative, and the cast makes the multiplication run in std::size_t.
Bytes sectionBits(DibSection* section) {
    const uint8_t* bits = section->bits();
    return Bytes(bits, bits + static_cast<std::size_t>(section->stride()) * section->rowCount());
}

// Adds a shortcut that stores a block and reads it into a fresh section, so a refused block shows
// as a section of width 0.
class ClipboardPictures : public ClipboardTest {
protected:
    // The section readDib makes of a block of these bytes.
    Ref<DibSection> read(const Bytes& block) {
        putBlock(CF_DIB, block);
        Ref<DibSection> section = DibSection::create();
        clipboard->readDib(section.get());
        return section;
    }
};

TEST_F(ClipboardPictures, ReadDibTakesEachLayout) {
    struct Case {
        const char* what;
        Bytes block;
        int32_t bitCount;
        // The section's pixel memory, row after row in memory order.
        Bytes bits;
        // Palette entries that must be there, and one that must be empty (-1: none).
        int32_t paletteEntries;
        // The index just behind the entries the block supplies, which shows that reading stopped
        // there. A full 8-bit palette uses -1, since entry 256 does not exist.
        int32_t emptyEntry;
    };
    // Takes its first argument by value, so the shared row constants stay unchanged when a case
    // extends them.
    auto with = [](Bytes a, std::initializer_list<Bytes> more) {
        for (const Bytes& b : more) append(a, b);
        return a;
    };
    // Each row is padded to a multiple of four bytes: two 24-bit pixels take 6 bytes plus 2 of
    // padding, and three 4-bit pixels take 2 plus 2.
    const Bytes rows1 = {0x80, 0, 0, 0, 0x40, 0, 0, 0};                       // 2 x 2: one set pixel a row
    const Bytes rows4 = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};                 // 3 x 2
    const Bytes rows8 = {7, 9, 0, 0, 200, 255, 0, 0};                         // 2 x 2
    const Bytes rows16 = {0x1F, 0xF8, 0xE0, 0x07, 0, 0, 0, 0};                // 2 x 2 (5-6-5)
    const Bytes rows24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}; // 2 x 2
    const Bytes rows32 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // In the cut palette case the block ends after 44 bytes, so entry 1 and all pixels stay zero.
    // A colour count of 2 or 100000 is not followed: the bit count decides, giving 16 or 256
    // entries, and the pixels are found behind them. Where the image size says 100000 but only 10
    // bytes follow, 10 are copied and the other 6 stay zero; where it says 64, copying stops at
    // the section's 16 bytes.
    const Case cases[] = {
        {"1 bit, full palette", with(header(2, 2, 1, BI_RGB), {palette(2), rows1}), 1, rows1, 2, 2},
        {"1 bit, palette cut by the block's end", with(header(2, 2, 1, BI_RGB), {palette(1)}), 1, Bytes(8, 0), 1, 1},
        {"4 bits, full palette", with(header(3, 2, 4, BI_RGB), {palette(16), rows4}), 4, rows4, 16, 16},
        {"4 bits, short colour count", with(header(3, 2, 4, BI_RGB, 0, 2), {palette(16), rows4}), 4, rows4, 16, 16},
        {"8 bits, full palette", with(header(2, 2, 8, BI_RGB), {palette(256), rows8}), 8, rows8, 256, -1},
        {"8 bits, a lying colour count", with(header(2, -2, 8, BI_RGB, 0, 100000), {palette(256), rows8}), 8, rows8,
         256, -1},
        {"16 bits, bit fields", with(header(2, 2, 16, BI_BITFIELDS), {masks(0xF800, 0x07E0, 0x001F), rows16}), 16,
         rows16, 0, -1},
        {"24 bits", with(header(2, 2, 24, BI_RGB), {rows24}), 24, rows24, 0, -1},
        {"32 bits, bit fields", with(header(2, 2, 32, BI_BITFIELDS), {masks(0xFF0000, 0xFF00, 0xFF), rows32}), 32,
         rows32, 0, -1},
        {"an image size beyond the block",
         with(header(2, 2, 24, BI_RGB, 100000), {Bytes(rows24.begin(), rows24.begin() + 10)}), 24,
         with(Bytes(rows24.begin(), rows24.begin() + 10), {Bytes(6, 0)}), 0, -1},
        {"an image size beyond the section", with(header(2, 2, 24, BI_RGB, 64), {rows24, Bytes(48, 0xEE)}), 24, rows24,
         0, -1},
    };
    for (const Case& c : cases) {
        Ref<DibSection> section = read(c.block);
        // A wrong depth ends the test here, since comparing pixels and palette would then say
        // nothing useful.
        ASSERT_EQ(section->bitCount(), c.bitCount) << c.what;
        EXPECT_EQ(sectionBits(section.get()), c.bits) << c.what;
        const host::RGBQUAD* colours = section->colorTable();
        for (int32_t i = 0; i < c.paletteEntries; ++i) {
            EXPECT_EQ(colours[i].rgbBlue, static_cast<uint8_t>(i)) << c.what << " entry " << i;
            EXPECT_EQ(colours[i].rgbRed, static_cast<uint8_t>(3 * i)) << c.what << " entry " << i;
        }
        if (c.emptyEntry >= 0) {
            // The combined value is 0 only if all three channels are.
            const host::RGBQUAD& e = colours[c.emptyEntry];
            EXPECT_EQ(e.rgbBlue | e.rgbGreen | e.rgbRed, 0) << c.what;
        }
    }
    Ref<DibSection> fields = read(with(header(2, 2, 16, BI_BITFIELDS), {masks(0xF800, 0x07E0, 0x001F), rows16}));
    // The mask 0x07E0 has six set bits, which tells 5-6-5 from 5-5-5.
    EXPECT_EQ(fields->greenBits(), 6);
    // The sign of the height survives, so a top-down picture stays marked as one.
    EXPECT_EQ(read(with(header(2, -2, 8, BI_RGB), {palette(256), rows8}))->height(), -2);
}

TEST_F(ClipboardPictures, RunLengthBodiesAreExpandedWithinBlockAndSection) {
    // 4 x 2, 8 bits: row 0 a run of 3 of colour 5 and one of 6, row 1 an absolute run of 1 2 3.
    Bytes rle8 = {3, 5, 1, 6, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
    Bytes block = header(4, 2, 8, BI_RLE8, static_cast<uint32_t>(rle8.size()));
    append(block, palette(256));
    append(block, rle8);
    Ref<DibSection> section = read(block);
    // The pair 3, 5 gives 5 5 5 and the pair 1, 6 gives 6; 0, 0 ends the row. Then 0, 3 announces
    // three literal pixels, followed by a filler byte that keeps the data even, and 0, 1 ends the
    // picture. The last pixel of row 1 is never written and stays 0.
    EXPECT_EQ(sectionBits(section.get()), (Bytes{5, 5, 5, 6, 1, 2, 3, 0}));

    // A run longer than the row is cut; a stated size past the block's end reads only the block.
    Bytes rle4 = {9, 0x12, 0, 1};
    block = header(4, 1, 4, BI_RLE4, 1000);
    append(block, palette(16));
    append(block, rle4);
    section = read(block);
    // The run asks for nine pixels alternating between 1 and 2. Four fit the row, which makes two
    // bytes of 0x12, and the other two bytes are padding.
    EXPECT_EQ(sectionBits(section.get()), (Bytes{0x12, 0x12, 0, 0}));

    // A body cut by the block's end stops there.
    block = header(4, 1, 8, BI_RLE8);
    append(block, palette(256));
    append(block, Bytes{0, 4, 9, 8});
    // The literal run promises four pixels but only 9 and 8 are present. The section is still made
    // at its full width.
    section = read(block);
    EXPECT_EQ(section->width(), 4);
}

TEST_F(ClipboardPictures, BlocksNoSectionTakesAreLeft) {
    struct Case {
        const char* what;
        Bytes block;
    };
    Bytes withPalette = header(2, 2, 8, BI_RGB);
    append(withPalette, palette(256));
    // The first block is one byte short of a header. Both sides of the last case are 65535, which
    // multiplies to 4294836225 pixels, more than a signed 32-bit integer can hold.
    const Case cases[] = {
        {"shorter than a header", Bytes(39, 0)},
        {"2 bits", header(2, 2, 2, BI_RGB)},
        {"no bit count", header(2, 2, 0, BI_RGB)},
        {"a compression of its own", header(2, 2, 24, 4)},
        {"bit fields of 24 bits", header(2, 2, 24, BI_BITFIELDS)},
        {"eight-bit runs in 4 bits", header(2, 2, 4, BI_RLE8)},
        {"four-bit runs in 8 bits", header(2, 2, 8, BI_RLE4)},
        {"no width", header(0, 2, 24, BI_RGB)},
        {"no height", header(2, 0, 24, BI_RGB)},
        {"a negative width", header(-2, 2, 24, BI_RGB)},
        {"wider than the cap", header(70000, 1, 24, BI_RGB)},
        {"more pixels than the cap", header(65535, 65535, 24, BI_RGB)},
    };
    for (const Case& c : cases) {
        Ref<DibSection> section = read(c.block);
        EXPECT_EQ(section->width(), 0) << c.what;
        EXPECT_EQ(section->bits(), nullptr) << c.what;
    }
    // A section it cannot fill keeps its pixels.
    Ref<DibSection> section = DibSection::create();
    section->allocate(1, 1, 24);
    // The refused block states a width of 2, so a width that is still 1 shows that the header was
    // rejected before the section was reallocated.
    putBlock(CF_DIB, header(2, 2, 2, BI_RGB));
    clipboard->readDib(section.get());
    EXPECT_EQ(section->width(), 1);
}

TEST_F(ClipboardPictures, SetDibWritesTheHeaderPartAndThePixels) {
    struct Case {
        const char* what;
        int32_t bitCount;
        uint8_t fieldWidth;
        std::size_t headerPart;
    };
    // The header part is 40 bytes plus four per palette entry, so 4 bits need 16 * 4 = 64 more.
    // Bit fields add three masks of four bytes each, which gives 52.
    const Case cases[] = {
        {"1 bit", 1, 0, 40 + 8}, {"4 bits", 4, 0, 40 + 64},          {"8 bits", 8, 0, 40 + 1024},
        {"16 bits", 16, 0, 40},  {"16 bits, bit fields", 16, 5, 52}, {"24 bits", 24, 0, 40},
        {"32 bits", 32, 0, 40},  {"32 bits, bit fields", 32, 8, 52},
    };
    for (const Case& c : cases) {
        Ref<DibSection> section = DibSection::create();
        // Three pixels a row leave padding at most depths: at 24 bits, 9 bytes are padded to 12.
        section->allocateBits(nullptr, 3, 2, c.bitCount, c.fieldWidth, c.fieldWidth, c.fieldWidth);
        const std::size_t bytes = sectionBits(section.get()).size();
        // The padding is filled too, since whole rows are compared below. The largest section here
        // has 24 bytes, so the values neither wrap nor become zero.
        for (std::size_t i = 0; i < bytes; ++i) section->bits()[i] = static_cast<uint8_t>(i + 1);
        clipboard->setDib(section.get());
        Bytes block = blockBytes(CF_DIB);
        const std::size_t image = section->info().bmiHeader.biSizeImage;
        ASSERT_EQ(block.size(), c.headerPart + image) << c.what;
        // The palette or the masks follow the header directly in info(), so one comparison covers
        // the whole header part.
        EXPECT_EQ(std::memcmp(block.data(), &section->info(), c.headerPart), 0) << c.what;
        EXPECT_EQ(Bytes(block.begin() + static_cast<std::ptrdiff_t>(c.headerPart), block.end()),
                  sectionBits(section.get()))
            << c.what;
        Ref<DibSection> back = DibSection::create();
        clipboard->readDib(back.get());
        EXPECT_EQ(sectionBits(back.get()), sectionBits(section.get())) << c.what;
        EXPECT_EQ(back->greenBits(), section->greenBits()) << c.what;
    }
}

TEST_F(ClipboardPictures, ABlockThatCannotBeHadStoresNoPicture) {
    Ref<DibSection> section = DibSection::create();
    section->allocate(2, 2, 24);
    // The block is allocated but cannot be locked, so setDib has to release it again; the
    // fixture's block count at the end of the test depends on that.
    host::failNextGlobalLocks(1);
    clipboard->setDib(section.get());
    EXPECT_FALSE(host::IsClipboardFormatAvailable(CF_DIB));
    host::failNextGlobalAllocs(1);
    clipboard->setDib(section.get());
    EXPECT_FALSE(host::IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(loggedLines().size(), 2u);
    // No failure is armed for this write, so it succeeds, and the next armed one hits the lock
    // inside readDib. That adds the third log line.
    clipboard->setDib(section.get());
    host::failNextGlobalLocks(1);
    Ref<DibSection> back = DibSection::create();
    clipboard->readDib(back.get());
    EXPECT_EQ(back->width(), 0);
    EXPECT_EQ(loggedLines().size(), 3u);
}

// A picture of the size in the format, each byte its index mod 251 plus one.
Ref<ImageHandle> patterned(int32_t width, int32_t height, PixelFormat* format, const String& name) {
    Ref<Bitmap> bitmap = Bitmap::create(width, height, format);
    // The index runs on across rows, so rows differ from each other. Values lie between 1 and 251,
    // and a pixel left at zero cannot pass for a copied one.
    int32_t n = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width * format->bytesPerPixel(); ++x)
            bitmap->row(y)[x] = static_cast<uint8_t>(n++ % 251 + 1);
    return handleFromImage(bitmap.get(), true, name);
}

// Compares only the bytes of the visible pixels, so row padding may differ. A failed ASSERT leaves
// this helper but not the calling test.
void expectSamePixels(Image* a, Image* b) {
    ASSERT_EQ(a->width(), b->width());
    ASSERT_EQ(a->height(), b->height());
    ASSERT_EQ(a->format(), b->format());
    auto* rowsA = imageAs<RowImage>(a);
    auto* rowsB = imageAs<RowImage>(b);
    ASSERT_TRUE(rowsA && rowsB);
    for (int32_t y = 0; y < a->height(); ++y)
        EXPECT_EQ(std::memcmp(rowsA->row(y), rowsB->row(y), static_cast<std::size_t>(a->width()) * a->bytesPerPixel()),
                  0)
            << "row " << y;
}

TEST_F(ClipboardPictures, PicturesComeBackPixelForPixel) {
    // At a width of 5, rows of the 24-bit, grey and 16-bit formats need padding, so a mix-up of
    // row length and stride would shift the later rows.
    for (PixelFormat* format : {bgr24Format, bgra32Format, grey8Format, rgb565Format}) {
        Ref<ImageHandle> picture = patterned(5, 3, format, u"pattern.png");
        clipboard->setImage(picture.get());
        EXPECT_EQ(clipboard->lastImageName(), u"pattern.png");
        Ref<ImageHandle> back = clipboard->image();
        ASSERT_TRUE(back) << format->name();
        expectSamePixels(back->bitmap(), picture->bitmap());
    }
}

TEST_F(ClipboardPictures, PicturesInOtherFormatsGoAsTheirNearestSection) {
    Ref<ImageHandle> picture = patterned(2, 2, rgba32Format, u"rgba");
    clipboard->setImage(picture.get());
    Ref<ImageHandle> back = clipboard->image();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bitmap()->format(), bgra32Format);
    picture = patterned(2, 2, rgb24Format, u"rgb");
    clipboard->setImage(picture.get());
    back = clipboard->image();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bitmap()->format(), bgr24Format);
    auto* rows = imageAs<RowImage>(back->bitmap());
    // Red and blue trade places.
    EXPECT_EQ(rows->row(0)[0], 3);
    EXPECT_EQ(rows->row(0)[2], 1);
}

TEST_F(ClipboardPictures, AnImageWriteSignalsAndTellsOfTheChange) {
    // Refreshing and then zeroing the count makes the checks below count only signals caused by
    // this write.
    clipboard->refresh();
    signals->count = 0;
    Ref<ImageHandle> picture = patterned(2, 2, bgr24Format, u"p");
    EXPECT_TRUE(clipboard->writeImageAndMark(picture.get()));
    EXPECT_EQ(signals->count, 1);
    // The fake clock starts at 1000. A tick 100 later must not report the same change a second
    // time.
    FakeTicks::tickAt(1100);
    EXPECT_EQ(signals->count, 1);
}

TEST_F(ClipboardPictures, PalettePicturesBecomeTwentyFourBits) {
    // 2 x 1, 4 bits: entries 1 and 15.
    Bytes block = header(2, 1, 4, BI_RGB);
    append(block, palette(16));
    append(block, Bytes{0x1F, 0, 0, 0});
    putBlock(CF_DIB, block);
    Ref<ImageHandle> picture = clipboard->image();
    ASSERT_TRUE(picture);
    Image* full = picture->bitmap();
    EXPECT_EQ(full->format(), bgr24Format);
    // The upper half of 0x1F is the first pixel. Entry 1 expands to 1, 2, 3 and entry 15 to 15,
    // 30, 45.
    const uint8_t* row = imageAs<RowImage>(full)->row(0);
    EXPECT_EQ(Bytes(row, row + 6), (Bytes{1, 2, 3, 15, 30, 45}));

    // Eight bits with a grey palette stay grey.
    block = header(2, 1, 8, BI_RGB);
    for (int32_t i = 0; i < 256; ++i) append(block, Bytes{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    append(block, Bytes{10, 20, 0, 0});
    putBlock(CF_DIB, block);
    picture = clipboard->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap()->format(), grey8Format);
    // Entry i of this palette is grey i, so the index 20 is already the grey value.
    EXPECT_EQ(imageAs<RowImage>(picture->bitmap())->row(0)[1], 20);
}

TEST_F(ClipboardPictures, NoPictureWithoutPixelsAndNoSectionLeft) {
    EXPECT_FALSE(clipboard->image());
    // Taken once before the loop, so a section that image creates and does not free shows up as a
    // difference in either round.
    const std::string before = leakedObjectsText();
    for (const Bytes& block : {header(0, 2, 24, BI_RGB), header(2, -2, 24, BI_RGB)}) {
        Bytes full = block;
        // Sixteen bytes are enough for 2 x 2 pixels at 24 bits, so the refusals come from the zero
        // width and the negative height, not from missing pixels.
        append(full, Bytes(16, 1));
        putBlock(CF_DIB, full);
        EXPECT_FALSE(clipboard->image());
        EXPECT_EQ(leakedObjectsText(), before);
    }
    EXPECT_FALSE(clipboard->writeImageAndMark(nullptr));
}

} // namespace
} // namespace zt::test
