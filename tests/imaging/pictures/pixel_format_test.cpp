/*
 * Covers pixel formats from their text names to the converters between them. Parsing turns a name
 * into a list of channels, the registry keeps one object per name so that formats can be compared
 * by pointer, and a converter is looked up by its destination and source. The tables hold exact
 * bytes, because rounding differs between converters and pictures would change visibly if it
 * moved. A final sweep converts between all listed formats and checks the way back where nothing
 * can be lost.
 */
#include "imaging/pictures/pixel_format.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/core/assert.h"

#include "tests/support/test_main.h"

namespace zt {
namespace {

// The formats the pairwise sweep runs through; a format added here is tested against each of the
// others without further work.
std::vector<PixelFormat*> standardFormats() {
    return {grey8Format,
            channel8Format,
            bgr24Format,
            bgra32Format,
            rgba64Format,
            rgb24Format,
            rgba32Format,
            rgb565Format,
            rgb555Format,
            bgra32PremultipliedFormat,
            rgba32PremultipliedFormat};
}

// The output is exactly as long as the pixels need, so a converter that writes past the last pixel
// leaves the buffer. The order is destination before source, as in pixelFormatConverter.
Bytes convert(PixelFormat* destination, PixelFormat* source, const Bytes& pixels) {
    int32_t count = static_cast<int32_t>(pixels.size() / source->bytesPerPixel());
    Bytes out(static_cast<std::size_t>(count) * destination->bytesPerPixel());
    pixelFormatConverter(destination, source)->convertPixels(out.data(), pixels.data(), count);
    return out;
}

// A name lists channels from the highest bits down, while channels()[0] is the lowest, so R8G8B8
// begins with blue. Lower-case colour letters mark premultiplied colour.
TEST(PixelFormatParse, FormatStringsAsTable) {
    struct Case {
        const char* name;
        std::size_t channels; // 0: invalid
        int32_t bytes = 0, bits = 0;
        uint8_t lowKind = 0;
        int32_t lowBits = 0;
        bool colour = false, alpha = false, luminance = false, premultiplied = false, odd = false;
    };
    // Sizes round up to whole bytes: A1R5G5B5X3 has 1 + 15 + 3 = 19 bits and takes 3 bytes. The
    // invalid names include a width of zero, a second alpha channel and a number too large for any
    // channel.
    const Case cases[] = {
        {"R8G8B8", 3, 3, 24, channelBlue, 8, true, false, false, false, false},
        {"r8g8b8", 3, 3, 24, channelBlue, 8, true, false, false, true, false},
        {"R8G8B", 2, 2, 16, channelGreen, 8, true, false, false, false, false}, // the lone B is dropped
        {"RG8", 1, 1, 8, channelGreen, 8, true, false, false, false, false},    // G replaces R
        {"X1R5G5B5", 4, 2, 16, channelBlue, 5, true, false, false, false, true},
        {"Y8", 1, 1, 8, channelAlphaOrLuminance, 8, false, false, true, false, false},
        {"A1R5G5B5X3", 5, 3, 19, channelPadding, 3, true, true, false, false, true},
        {"A16B16G16R16", 4, 8, 64, channelRed, 16, true, true, false, false, false},
        {"8R", 0},
        {"R0", 0},
        {"A8a8", 0},
        {"x8", 0},
        {"", 0},
        {"R", 0},
        {"R8 G8", 0},
        {"R99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelFormat* f = PixelFormat::parse(c.name);
        if (c.channels == 0) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->channels().size(), c.channels);
        EXPECT_EQ(f->bytesPerPixel(), c.bytes);
        EXPECT_EQ(f->bitsPerPixel(), c.bits);
        EXPECT_EQ(f->channels()[0].kind, c.lowKind);
        EXPECT_EQ(f->channels()[0].bits, c.lowBits);
        EXPECT_EQ(f->hasColour(), c.colour);
        EXPECT_EQ(f->hasAlpha(), c.alpha);
        EXPECT_EQ(f->hasLuminance(), c.luminance);
        EXPECT_EQ(f->premultiplied(), c.premultiplied);
        EXPECT_EQ(f->hasOddBitChannel(), c.odd);
        // A format from parse belongs to the caller and is released here, unlike those from
        // findPixelFormat, which are shared.
        f->free();
    }
}

// The names are compared with their case, as r8g8b8 means something else than R8G8B8. An unusable
// name is an assertion here, where parse answers null.
TEST(PixelFormatRegistry, OneObjectPerNameAndCaseMatters) {
    EXPECT_EQ(findPixelFormat("R8G8B8"), bgr24Format);
    EXPECT_EQ(findPixelFormat(String(u"R8G8B8")), bgr24Format);
    EXPECT_NE(findPixelFormat("r8g8b8"), bgr24Format);
    EXPECT_TRUE(findPixelFormat("r8g8b8")->premultiplied());
    EXPECT_EQ(findPixelFormat("r8g8b8"), findPixelFormat("r8g8b8"));
    EXPECT_TRUE(bgra32PremultipliedFormat->premultiplied());
    EXPECT_ASSERTION(findPixelFormat("R0G8"), "R0G8");
    // The wide string contains a letter outside ASCII, which no format name can have.
    EXPECT_ASSERTION(findPixelFormat(String(u"R8\u00e9")), "invalid pixel format");
}

// Callers may keep the converter pointer, since asking again for the same pair yields the same
// object. A null format on either side gives null without an assertion.
TEST(PixelConverters, SamePairGivesSameConverterAndNullFormatsGiveNone) {
    PixelConverter* c = pixelFormatConverter(bgr24Format, rgb565Format);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pixelFormatConverter(bgr24Format, rgb565Format), c);
    EXPECT_EQ(c->destination(), bgr24Format);
    EXPECT_EQ(pixelFormatConverter(nullptr, bgr24Format), nullptr);
    EXPECT_EQ(pixelFormatConverter(bgr24Format, nullptr), nullptr);
}

// Samples wider than a byte are stored low byte first, so {0x1F, 0x80} is the 16-bit value 0x801F.
TEST(PixelConverters, ConversionsAsTable) {
    struct Case {
        const char* what;
        PixelFormat* destination;
        PixelFormat* source;
        Bytes in, out;
    };
    // Two ways of widening live side by side. To 24 bits, 5-6-5 is only shifted, so 31 becomes 31
    // << 3 = 248 and 63 becomes 252; to 32 bits, a full channel becomes 255. Premultiplying uses a
    // shift, 255 x 128 >> 8 = 127, and the way back multiplies by 65280 / 128 = 510, giving 127 x
    // 510 >> 8 = 253, so this round trip loses a little. Narrowing keeps the high bits: red 8
    // becomes 1 at bit 10, which is 0x04 in the second byte.
    const Case cases[] = {
        {"5-6-5 kernel keeps zero low bits", bgr24Format, rgb565Format, {0xFF, 0xFF}, {248, 252, 248}},
        {"5-6-5 bit fields widen full to full",
         bgra32Format,
         rgb565Format,
         {0xFF, 0xFF, 0, 0},
         {255, 255, 255, 255, 0, 0, 0, 255}},
        {"5-5-5 kernel ignores the padding bit", bgr24Format, rgb555Format, {0x1F, 0x80}, {248, 0, 0}},
        {"24 to 5-5-5 narrows", rgb555Format, bgr24Format, {0xFF, 0x00, 0x08}, {0x1F, 0x04}},
        {"premultiply alpha 128", bgra32PremultipliedFormat, bgra32Format, {0, 0, 255, 128}, {0, 0, 127, 128}},
        {"premultiply alpha 0 and 255",
         bgra32PremultipliedFormat,
         bgra32Format,
         {9, 9, 9, 0, 1, 2, 3, 255},
         {0, 0, 0, 0, 1, 2, 3, 255}},
        {"unpremultiply alpha 128 (f = 510)",
         bgra32Format,
         bgra32PremultipliedFormat,
         {0, 0, 127, 128},
         {0, 0, 253, 128}},
        {"unpremultiply leaves alpha 0", bgra32Format, bgra32PremultipliedFormat, {5, 6, 7, 0}, {5, 6, 7, 0}},
        {"32 to 24 drops alpha", bgr24Format, bgra32Format, {1, 2, 3, 4}, {1, 2, 3}},
        {"channel map swaps red and blue", rgb24Format, bgra32Format, {1, 2, 3, 4}, {3, 2, 1}},
        {"24 to 32 adds full alpha", rgba32Format, rgb24Format, {1, 2, 3}, {1, 2, 3, 255}},
        {"luminance lands in alpha", bgra32Format, grey8Format, {7}, {0, 0, 0, 7}},
        {"missing alpha is full", channel8Format, bgr24Format, {1, 2, 3}, {255}},
        {"grey kernel", bgr24Format, grey8Format, {7}, {7, 7, 7}},
        {"grey to 5-6-5", rgb565Format, grey8Format, {0xFF, 0x80}, {0xFF, 0xFF, 0x10, 0x84}},
        {"grey to 5-5-5", rgb555Format, channel8Format, {0x80}, {0x10, 0x42}},
        {"8 to 16 bits per channel",
         rgba64Format,
         bgra32Format,
         {1, 2, 3, 4},
         {0xFF, 0x03, 0xFF, 0x02, 0xFF, 0x01, 0xFF, 0x04}},
        {"16 to 8 bits per channel",
         bgr24Format,
         rgba64Format,
         {0x00, 0x12, 0x00, 0x34, 0x00, 0x56, 0, 0},
         {0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(convert(c.destination, c.source, c.in), c.out);
    }
}

TEST(PixelConverters, BitFieldsWriteOnlyThePixelsBytes) {
    // 5-5-5 to R8G8B8 in reverse order has no kernel: three pixels must write exactly 9 bytes.
    Bytes in{0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C};
    // Three spare bytes of 0xAA follow the 9 that belong to the pixels. A converter that stored
    // each pixel as a 32-bit word would overwrite the first of them.
    Bytes out(12, 0xAA);
    pixelFormatConverter(rgb24Format, rgb555Format)->convertPixels(out.data(), in.data(), 3);
    EXPECT_EQ(out, (Bytes{0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xAA, 0xAA, 0xAA}));
}

// Every standard format to every other, with pixel counts that end rows on odd boundaries and
// buffers of exactly the pixels' size (the sanitizer build sees any byte read or written past
// them); where the destination keeps every channel of the source, the way back restores it.
TEST(PixelConverters, EveryStandardPairConvertsAndLosslessPairsRoundTrip) {
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // True if b can hold all of a: the same premultiplied state and, for each channel of a except
    // padding, one of the same kind with at least as many bits. It is not symmetric: 5-5-5 fits
    // into 24 bits, but not the other way round.
    auto lossless = [](PixelFormat* a, PixelFormat* b) {
        if (a->premultiplied() != b->premultiplied()) return false;
        for (const auto& ca : a->channels()) {
            if (ca.kind == channelPadding) continue;
            bool kept = false;
            for (const auto& cb : b->channels()) kept = kept || (cb.kind == ca.kind && cb.bits >= ca.bits);
            if (!kept) return false;
        }
        return true;
    };
    for (int32_t count : {1, 3, 4, 7}) {
        Bytes straight(static_cast<std::size_t>(count) * 4);
        for (auto& b : straight) b = static_cast<uint8_t>(random());
        for (PixelFormat* a : standardFormats()) {
            // Samples that a holds exactly: padding clear, premultiplied colour within alpha.
            PixelFormat* base = a->premultiplied() ? bgra32PremultipliedFormat : bgra32Format;
            // Read from the inside out: random straight pixels go to the base format and from
            // there to a. The values are thereby already rounded to what a can store, otherwise
            // the first conversion would lose bits and the comparison below would fail.
            Bytes samples = convert(a, base, convert(base, bgra32Format, straight));
            for (PixelFormat* b : standardFormats()) {
                SCOPED_TRACE(a->name() + " -> " + b->name() + ", " + std::to_string(count) + " pixels");
                Bytes there = convert(b, a, samples);
                // Both conversions run even for pairs that lose something, because reading and
                // writing within the buffers is checked for them too.
                Bytes back = convert(a, b, there);
                if (lossless(a, b)) {
                    EXPECT_EQ(back, samples);
                }
            }
        }
    }
}

// Ignores the source and fills the destination with a fixed byte. The test compares its address
// and never runs it.
class MarkerConverter : public PixelConverter {
public:
    explicit MarkerConverter(PixelFormat* destination)
        : PixelConverter(destination) {}
    void convertPixels(uint8_t* dest, const uint8_t*, int32_t count) override {
        std::fill(dest, dest + count * destination()->bytesPerPixel(), 0x5A);
    }
};

// Uses two formats outside the standard list, so the marker does not disturb the sweep over the
// standard pairs.
TEST(PixelConverters, RegisteredConverterIsFoundFirstAndOnlyOnce) {
    PixelFormat* from = findPixelFormat("X8B8G8R8");
    PixelFormat* to = findPixelFormat("X8R8G8B8");
    // Not deleted here: once registered, its address is what later lookups of this pair return, so
    // it has to stay alive.
    auto* marker = new MarkerConverter(to);
    registerPixelConverter(to, from, marker);
    EXPECT_EQ(pixelFormatConverter(to, from), marker);
    // A second registration is refused even for the same object, since replacing a converter would
    // leave earlier callers with a different one.
    EXPECT_ASSERTION(registerPixelConverter(to, from, marker), "twice");
    EXPECT_ASSERTION(registerPixelConverter(to, from, nullptr), "null");
    EXPECT_ASSERTION(registerPixelConverter(to, nullptr, marker), "both formats");
}

} // namespace
} // namespace zt
