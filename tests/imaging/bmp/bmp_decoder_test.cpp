#include "imaging/bmp/bmp_decoder.h"

#include <gtest/gtest.h>

#include "drawing/drawing_constants.h"
#include "foundation/core/errors.h"
#include "tests/imaging/bmp/bmp_test_files.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::BmpFields;
using test::bmpFile;
using test::streamOfBytes;

constexpr uint32_t c0 = 0x00112233;
constexpr uint32_t c1 = 0x00445566;
constexpr uint32_t c2 = 0x00778899;
constexpr uint32_t c3 = 0x00AABBCC;

// Palette colours as the 24-bit picture holds them: blue, green, red.
Bytes bgr(std::initializer_list<uint32_t> colors) {
    Bytes out;
    for (uint32_t c : colors) out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    return out;
}

BmpFields paletted(int32_t width, int32_t height, uint16_t bits, uint32_t compression, Bytes pixels) {
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.compression = compression;
    f.palette = {c0, c1, c2, c3};
    f.colorsUsed = 4;
    f.pixels = std::move(pixels);
    return f;
}

struct DecodeCase {
    const char* name;
    BmpFields fields;
    PixelFormat* format;
    Bytes expected;
};

TEST(BmpDecoder, DecodesEachAcceptedVariant) {
    BmpFields direct16;
    direct16.bits = 16;
    direct16.pixels = {0x1F, 0x7C, 0, 0}; // one 555 pixel, row padded to 4
    BmpFields fields565 = direct16;
    fields565.compression = 3;
    fields565.masks = {0xF800, 0x07E0, 0x001F};
    BmpFields fields555 = direct16;
    fields555.compression = 3;
    fields555.masks = {0x7C00, 0x03E0, 0x001F};
    BmpFields direct24;
    direct24.pixels = {1, 2, 3, 0}; // blue, green, red, pad
    BmpFields direct32;
    direct32.bits = 32;
    direct32.width = 2;
    direct32.pixels = {1, 2, 3, 0, 4, 5, 6, 7}; // second pixel has alpha 7
    const DecodeCase cases[] = {
        // Rows bottom-up: the first stored row is the picture's last. Bits MSB first, rows padded to 4.
        {"1-bit", paletted(3, 2, 1, 0, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), bgr24Format, bgr({c0, c1, c0, c1, c0, c1})},
        // Odd width: high nibble, then low; the last byte's low nibble (F) is ignored.
        {"4-bit odd width", paletted(3, 1, 4, 0, {0x21, 0x0F, 0, 0}), bgr24Format, bgr({c2, c1, c0})},
        // Top-down: the first stored row is the top one.
        {"8-bit top-down", paletted(1, -2, 8, 0, {0, 0, 0, 0, 1, 0, 0, 0}), bgr24Format, bgr({c0, c1})},
        {"16-bit plain", direct16, rgb555Format, {0x1F, 0x7C}},
        {"16-bit 565 masks", fields565, rgb565Format, {0x1F, 0x7C}},
        {"16-bit 555 masks", fields555, rgb555Format, {0x1F, 0x7C}},
        {"24-bit", direct24, bgr24Format, {1, 2, 3}},
        {"32-bit keeps its alpha", direct32, bgra32Format, {1, 2, 3, 0, 4, 5, 6, 7}},
        // RLE8: 4 x idx1, end of line; absolute 3 (2 0 1, pad), 1 x idx2, end of bitmap.
        {"RLE8", paletted(4, 2, 8, 1, {4, 1, 0, 0, 0, 3, 2, 0, 1, 0, 1, 2, 0, 1}), bgr24Format,
         bgr({c2, c0, c1, c2, c1, c1, c1, c1})},
        // End of bitmap after the first row: the rest keeps index 0.
        {"RLE8 early end", paletted(2, 2, 8, 1, {2, 1, 0, 1}), bgr24Format, bgr({c0, c0, c1, c1})},
        // Delta (1, 1) then 1 x idx2: lands in the second stored row (the top), column 1.
        {"RLE8 delta", paletted(3, 2, 8, 1, {0, 2, 1, 1, 1, 2, 0, 1}), bgr24Format, bgr({c0, c2, c0, c0, c0, c0})},
        // RLE4: a run of 5 alternating nibbles 1, 2; end of line; absolute 3 nibbles (1 2 3), pad.
        {"RLE4", paletted(5, -2, 4, 2, {5, 0x12, 0, 0, 0, 3, 0x12, 0x30, 0, 1}), bgr24Format,
         bgr({c1, c2, c1, c2, c1, c1, c2, c3, c0, c0})},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<MemoryStream> stream = streamOfBytes(bmpFile(c.fields));
        Ref<Bitmap> picture = decodeBmpFile(*stream, false);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), c.fields.width);
        EXPECT_EQ(picture->height(), std::abs(c.fields.height));
        EXPECT_EQ(picture->format(), c.format);
        EXPECT_EQ(test::pictureBytes(picture.get()), c.expected);
    }
}

TEST(BmpDecoder, BitFieldMasks) {
    struct Case {
        const char* name;
        uint16_t bits;
        uint32_t headerSize;
        std::vector<uint32_t> masks;
        // One stored pixel, little-endian.
        uint32_t pixel;
        PixelFormat* format;
        // The picture's bytes; blue, green, red, alpha for 32-bit results.
        Bytes expected;
    };
    const Case cases[] = {
        // The standard sets copy the rows, a fourth byte as alpha whether or not a mask names it.
        {"32-bit standard", 32, 40, {0xFF0000, 0xFF00, 0xFF}, 0x44332211, bgra32Format, {0x11, 0x22, 0x33, 0x44}},
        {"32-bit standard with alpha, V4 header",
         32,
         108,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         0x44332211,
         bgra32Format,
         {0x11, 0x22, 0x33, 0x44}},
        {"16-bit 565, V5 header", 16, 124, {0xF800, 0x07E0, 0x001F}, 0x07E0, rgb565Format, {0xE0, 0x07}},
        {"16-bit 555, V2 header", 16, 52, {0x7C00, 0x03E0, 0x001F}, 0x7C00, rgb555Format, {0x00, 0x7C}},
        // Other masks are converted; without an alpha mask the picture is opaque.
        {"32-bit X-B-G-R", 32, 40, {0xFF, 0xFF00, 0xFF0000}, 0x44332211, bgra32Format, {0x33, 0x22, 0x11, 0xFF}},
        {"32-bit R-G-B-A, V5 header",
         32,
         124,
         {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
         0x44332211,
         bgra32Format,
         {0x22, 0x33, 0x44, 0x11}},
        // Red 0x3FF, green 0x200, blue 1, alpha 3: ten bits narrowed to their high eight.
        {"32-bit 10-10-10-2",
         32,
         56,
         {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
         0xFFF80001,
         bgra32Format,
         {0x00, 0x80, 0xFF, 0xFF}},
        // Red and blue swapped: pure red in the low five bits.
        {"16-bit 555 red low", 16, 40, {0x001F, 0x03E0, 0x7C00}, 0x001F, bgra32Format, {0, 0, 0xFF, 0xFF}},
        // Widening fills the new low bits with ones.
        {"16-bit 4-4-4", 16, 40, {0x0F00, 0x00F0, 0x000F}, 0x0F80, bgra32Format, {0, 0x8F, 0xFF, 0xFF}},
        {"16-bit 1-5-5-5 with alpha, V4 header",
         16,
         108,
         {0x7C00, 0x03E0, 0x001F, 0x8000},
         0x83E0,
         bgra32Format,
         {0, 0xFF, 0, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields f;
        f.bits = c.bits;
        f.compression = 3;
        f.headerSize = c.headerSize;
        f.masks = c.masks;
        test::putLe(f.pixels, c.pixel, 4); // a 16-bit pixel and its row's padding
        Ref<MemoryStream> stream = streamOfBytes(bmpFile(f));
        Ref<Bitmap> picture = decodeBmpFile(*stream, false);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->format(), c.format);
        EXPECT_EQ(test::pictureBytes(picture.get()), c.expected);
    }

    const std::pair<const char*, std::vector<uint32_t>> refused[] = {
        {"a colour mask of 0", {0xFF0000, 0, 0xFF}},
        {"masks overlapping", {0xFF0000, 0xFFFF00, 0xFF}},
        {"a mask in two pieces", {0xF0F000, 0xF00, 0xF}},
        {"a channel of 17 bits", {0xFFFF8000, 0x7F00, 0xFF}},
    };
    for (const auto& [name, masks] : refused) {
        SCOPED_TRACE(name);
        BmpFields f;
        f.bits = 32;
        f.compression = 3;
        f.masks = masks;
        f.pixels = {1, 2, 3, 4};
        Ref<MemoryStream> stream = streamOfBytes(bmpFile(f));
        EXPECT_FALSE(decodeBmpFile(*stream, false));
    }
    // A 16-bit mask reaching past the pixel's bits.
    BmpFields wide;
    wide.bits = 16;
    wide.compression = 3;
    wide.masks = {0x1F0000, 0x03E0, 0x001F};
    wide.pixels = {1, 2, 0, 0};
    Ref<MemoryStream> stream = streamOfBytes(bmpFile(wide));
    EXPECT_FALSE(decodeBmpFile(*stream, false));
}

TEST(BmpDecoder, ConvertedRowsCutShortReadAsZeroBytes) {
    BmpFields f;
    f.bits = 32;
    f.width = 2;
    f.compression = 3;
    f.masks = {0xFF, 0xFF00, 0xFF0000};
    f.pixels = {1, 2, 3, 0, 4, 5}; // the second pixel cut after two bytes
    Ref<MemoryStream> stream = streamOfBytes(bmpFile(f));
    Ref<Bitmap> picture = decodeBmpFile(*stream, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(test::pictureBytes(picture.get()), (Bytes{3, 2, 1, 0xFF, 0, 5, 4, 0xFF}));
}

TEST(BmpDecoder, PaletteEntriesPastColorsUsedAreTransparent) {
    BmpFields f = paletted(2, 1, 8, 0, {1, 5, 0, 0});
    f.colorsUsed = 2;
    f.palette = {c0, c1};
    Ref<MemoryStream> stream = streamOfBytes(bmpFile(f));
    Ref<Bitmap> picture = decodeBmpFile(*stream, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(test::pictureBytes(picture.get()), bgr({c1, transparentColor}));
}

TEST(BmpDecoder, AlphaOfZeroBecomesOpaqueOnlyWhenAsked) {
    BmpFields f;
    f.bits = 32;
    f.pixels = {1, 2, 3, 0};
    for (bool opaque : {false, true}) {
        Ref<MemoryStream> stream = streamOfBytes(bmpFile(f));
        Ref<Bitmap> picture = decodeBmpFile(*stream, opaque);
        ASSERT_TRUE(picture);
        EXPECT_EQ(test::pictureBytes(picture.get()), (Bytes{1, 2, 3, uint8_t(opaque ? 255 : 0)}));
    }
}

TEST(BmpDecoder, ShortDirectRowsKeepZeroBytes) {
    BmpFields f;
    f.width = 2;
    f.height = 2;
    f.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8}; // second stored row cut after 2 bytes
    Ref<MemoryStream> stream = streamOfBytes(bmpFile(f));
    Ref<Bitmap> picture = decodeBmpFile(*stream, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(test::pictureBytes(picture.get()), (Bytes{7, 8, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(BmpDecoder, RejectsAndPutsThePositionBack) {
    auto with = [](auto change) {
        BmpFields f = paletted(2, 1, 8, 0, {0, 1, 0, 0});
        change(f);
        return bmpFile(f);
    };
    const Bytes wellFormed = with([](BmpFields&) {});
    const std::pair<const char*, Bytes> cases[] = {
        {"width 0", with([](BmpFields& f) { f.width = 0; })},
        {"height 0", with([](BmpFields& f) { f.height = 0; })},
        {"planes 2", with([](BmpFields& f) { f.planes = 2; })},
        {"compression 6", with([](BmpFields& f) { f.compression = 6; })},
        {"bit count 0", with([](BmpFields& f) { f.bits = 0; })},
        {"bit count 0 with embedded PNG", with([](BmpFields& f) { f.bits = 0, f.compression = 5; })},
        {"bit count 2", with([](BmpFields& f) { f.bits = 2; })},
        {"RLE8 with 4 bits", with([](BmpFields& f) { f.bits = 4, f.compression = 1; })},
        {"RLE4 with 8 bits", with([](BmpFields& f) { f.compression = 2; })},
        {"24 bits RLE", with([](BmpFields& f) { f.bits = 24, f.compression = 1; })},
        {"32 bits embedded JPEG", with([](BmpFields& f) { f.bits = 32, f.compression = 4; })},
        {"16 bits RLE", with([](BmpFields& f) { f.bits = 16, f.compression = 2; })},
        // With the standard red and blue masks a green mask of 0x00F0 overlaps blue.
        {"16-bit green mask 0x00F0", with([](BmpFields& f) {
             f.bits = 16, f.compression = 3, f.masks = {0xF800, 0xF0, 0x1F}, f.palette = {};
         })},
        // Bit fields, JPEG and PNG data of palette and 24-bit pictures are no rows.
        {"8 bits with bit fields", with([](BmpFields& f) { f.compression = 3; })},
        {"4 bits with embedded JPEG", with([](BmpFields& f) { f.bits = 4, f.compression = 4; })},
        {"1 bit with embedded PNG", with([](BmpFields& f) { f.bits = 1, f.compression = 5; })},
        {"24 bits with bit fields", with([](BmpFields& f) { f.bits = 24, f.compression = 3, f.palette = {}; })},
        {"24 bits with embedded PNG", with([](BmpFields& f) { f.bits = 24, f.compression = 5, f.palette = {}; })},
        {"wrong type", with([](BmpFields& f) { f.type = 0x4E42; })},
        {"file size beyond the data", with([](BmpFields& f) { f.fileSize = 200; })},
        {"wider than the picture cap", with([](BmpFields& f) { f.width = 70000; })},
        {"pixels beyond the picture cap", with([](BmpFields& f) { f.width = 40000, f.height = -40000; })},
        {"most negative height", with([](BmpFields& f) { f.height = INT32_MIN; })},
        {"palette row cut short", with([](BmpFields& f) { f.pixels = {0}; })},
        {"pixel offset past the end", with([](BmpFields& f) { f.pixelOffset = 5000; })},
        {"RLE8 run past the buffer", with([](BmpFields& f) {
             f.compression = 1, f.pixels = {3, 1, 0, 1};
         })},
        // Absolute runs of three into a row of two, then the end of the bitmap: only the bound
        // check refuses them, since the data itself is complete.
        {"RLE8 absolute run past the buffer",
         with([](BmpFields& f) { f.compression = 1, f.pixels = {0, 3, 1, 1, 1, 0, 0, 1}; })},
        {"RLE4 absolute run past the buffer",
         with([](BmpFields& f) { f.bits = 4, f.compression = 2, f.pixels = {0, 3, 0x11, 0x10, 0, 1}; })},
        {"RLE8 data ends", with([](BmpFields& f) { f.compression = 1, f.pixels = {2}; })},
        {"RLE4 run past the buffer", with([](BmpFields& f) {
             f.bits = 4, f.compression = 2, f.pixels = {3, 0x11, 0, 1};
         })},
        {"only a file header", Bytes(wellFormed.begin(), wellFormed.begin() + 14)},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Ref<MemoryStream> stream = streamOfBytes(bytes, {9, 9, 9});
        EXPECT_FALSE(decodeBmpFile(*stream, true));
        EXPECT_EQ(stream->position(), 3);
    }
}

TEST(BmpDecoder, PaletteCutShortRaisesAfterPuttingThePositionBack) {
    BmpFields f = paletted(1, 1, 8, 0, {});
    f.fileSize = 14 + 40 + 6;
    Bytes file = bmpFile(f);
    file.resize(*f.fileSize); // the palette's second entry cut in half
    Ref<MemoryStream> stream = streamOfBytes(file, {9});
    EXPECT_THROW(decodeBmpFile(*stream, true), StreamReadError);
    EXPECT_EQ(stream->position(), 1);
}

TEST(BmpDecoder, BottomUpAndTopDownGiveTheSamePicture) {
    BmpFields up;
    up.width = 1;
    up.height = 2;
    up.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    BmpFields down = up;
    down.height = -2;
    down.pixels = {4, 5, 6, 0, 1, 2, 3, 0};
    Ref<MemoryStream> a = streamOfBytes(bmpFile(up));
    Ref<MemoryStream> b = streamOfBytes(bmpFile(down));
    EXPECT_EQ(test::pictureBytes(decodeBmpFile(*a, false).get()), test::pictureBytes(decodeBmpFile(*b, false).get()));
}

TEST(BmpRowUnpackers, SpreadPackedBitsInPlace) {
    // 10 pixels of 1 bit in 2 bytes, read into the tail of a 10-byte row and spread to its front.
    Ref<MemoryStream> bits = streamOfBytes({0b10110001, 0b01000000});
    Bytes row(10, 0xEE);
    ASSERT_TRUE(readBmpRow1(*bits, row.data(), 10));
    EXPECT_EQ(row, (Bytes{1, 0, 1, 1, 0, 0, 0, 1, 0, 1}));
    Ref<MemoryStream> nibbles = streamOfBytes({0x12, 0x34, 0x5F});
    row.assign(5, 0xEE);
    ASSERT_TRUE(readBmpRow4(*nibbles, row.data(), 5));
    EXPECT_EQ(row, (Bytes{1, 2, 3, 4, 5}));
    Ref<MemoryStream> shortRow = streamOfBytes({0x12});
    EXPECT_FALSE(readBmpRow4(*shortRow, row.data(), 5));
}

// An icon image: info header with doubled height, palette or nothing, colour rows, AND mask rows.
Bytes iconDib(const BmpFields& f, const Bytes& mask) {
    Bytes out = test::bmpInfoHeader(f);
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

TEST(IconDib, AlphaComesFromTheAndMaskBelow32Bits) {
    BmpFields f;
    f.width = 2;
    f.height = 4; // a 2 x 2 picture
    f.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    // Mask rows of 4 bytes: bottom row "01" (right pixel transparent), top row "10".
    Ref<MemoryStream> stream = streamOfBytes(iconDib(f, {0x40, 0, 0, 0, 0x80, 0, 0, 0}));
    Ref<Bitmap> picture = decodeIconDib(*stream);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->format(), bgra32Format);
    EXPECT_EQ(picture->height(), 2);
    EXPECT_EQ(test::pictureBytes(picture.get()), (Bytes{7, 8, 9, 0, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 0}));
}

TEST(IconDib, PaletteEntriesArePixelsAndTheMaskSetsAlpha) {
    BmpFields f = paletted(2, 2, 4, 2, {0x31, 0, 0, 0}); // compression is not looked at for icons
    Ref<MemoryStream> stream = streamOfBytes(iconDib(f, {0x40, 0, 0, 0}));
    Ref<Bitmap> picture = decodeIconDib(*stream);
    ASSERT_TRUE(picture);
    EXPECT_EQ(test::pictureBytes(picture.get()), (Bytes{0xCC, 0xBB, 0xAA, 255, 0x66, 0x55, 0x44, 0}));
}

TEST(IconDib, ThirtyTwoBitAlphaWinsOverTheMaskUnlessAllZero) {
    BmpFields f;
    f.bits = 32;
    f.height = 2;
    for (uint8_t alpha : {uint8_t(0), uint8_t(9)}) {
        f.pixels = {1, 2, 3, alpha};
        Ref<MemoryStream> stream = streamOfBytes(iconDib(f, {0x80, 0, 0, 0}));
        Ref<Bitmap> picture = decodeIconDib(*stream);
        ASSERT_TRUE(picture);
        // Alpha 0 everywhere: the mask's bit 1 makes the pixel transparent (alpha stays 0).
        EXPECT_EQ(test::pictureBytes(picture.get()), (Bytes{1, 2, 3, alpha}));
    }
    f.pixels = {1, 2, 3, 0};
    Ref<MemoryStream> stream = streamOfBytes(iconDib(f, {0, 0, 0, 0}));
    EXPECT_EQ(test::pictureBytes(decodeIconDib(*stream).get()), (Bytes{1, 2, 3, 255}));
}

TEST(IconDib, MaskRowsMissingAtTheEndStayOpaque) {
    BmpFields f;
    f.width = 1;
    f.height = -4;
    f.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    Ref<MemoryStream> stream = streamOfBytes(iconDib(f, {0x80, 0, 0, 0})); // only the first mask row
    Ref<Bitmap> picture = decodeIconDib(*stream);
    ASSERT_TRUE(picture);
    EXPECT_EQ(test::pictureBytes(picture.get()), (Bytes{1, 2, 3, 0, 4, 5, 6, 255}));
}

TEST(IconDib, RejectsBadHeadersAndKeepsThePosition) {
    BmpFields tooFlat;
    tooFlat.height = 1; // halves to no rows
    BmpFields rle32;
    rle32.bits = 32;
    rle32.height = 2;
    rle32.compression = 1;
    BmpFields cut = paletted(2, 2, 8, 0, {1}); // index row short
    for (const BmpFields& f : {tooFlat, rle32, cut}) {
        Ref<MemoryStream> stream = streamOfBytes(iconDib(f, {}), {7, 7});
        EXPECT_FALSE(decodeIconDib(*stream));
        EXPECT_EQ(stream->position(), 2);
    }
}

} // namespace
} // namespace zt
