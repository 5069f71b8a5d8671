/*
 * Turns a decoded PNG's stored rows into a 24- or 32-bit picture and reads or writes single pixels
 * in those rows directly. Colour is stored as blue, green, red bytes with alpha in rows of its
 * own, while grey and palette samples may be packed several to a byte. pngPixelFormat names the
 * one format pngToBitmap accepts for a given depth, so the target has to be created to match it.
 * The header's colour table supplies the palette colours to the conversion, to pixel and to the
 * palette handle that setPixel searches.
 */
#include "imaging/png/png_picture.h"

#include <cstring>

#include "imaging/pictures/image_row_access.h"
#include "imaging/png/png_errors.h"
#include "imaging/png/png_row_kernels.h"

namespace zt {

namespace {

// The packed sample of pixel x in a row of depth-bit samples, highest bits first.
unsigned packedSample(const uint8_t* row, uint32_t x, int depth) {
    if (depth == 8) return row[x];
    // For depth 2 and x 5 the bit offset is 10: byte 1, shifted right by 8 - 2 - 2 = 4, masked
    // with 3.
    const std::size_t bit = std::size_t(x) * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

void putPackedSample(uint8_t* row, uint32_t x, int depth, unsigned value) {
    if (depth == 8) {
        row[x] = static_cast<uint8_t>(value);
        return;
    }
    const std::size_t bit = std::size_t(x) * depth;
    const int shift = 8 - depth - static_cast<int>(bit % 8);
    // The mask covers this sample alone, so its neighbours in the byte survive and extra high bits
    // of value are cut off.
    const unsigned mask = ((1u << depth) - 1) << shift;
    row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

// A grey level of b bits expanded to 0..255; for 1, 2, 4 and 8 bits this repeats the bit pattern.
uint8_t greyLevel(unsigned level, int bits) {
    // With 4 bits, level 5 gives 5 * 255 / 15 = 85, which is 0x55.
    return static_cast<uint8_t>(level * 255 / ((1u << bits) - 1));
}

void putPixel(uint8_t* out, bool want32, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    out[0] = b;
    out[1] = g;
    out[2] = r;
    // In a 24-bit row a fourth byte would land on the next pixel's blue.
    if (want32) out[3] = a;
}

} // namespace

PixelFormat* pngPixelFormat(const PngImage& png, bool want32) {
    if (!png.hasHeader()) return nullptr;
    const uint8_t colorType = png.header().colorType;
    // pngToBitmap steps four bytes per pixel for types 3 and 4 whatever want32 says, so they must
    // not get the 24-bit format.
    if (colorType == 3 || colorType == 4 || png.transparencyMode() == 2) return bgra32Format;
    return want32 ? bgra32Format : bgr24Format;
}

bool pngToBitmap(PngImage& png, Image* target) {
    if (!target || !png.hasHeader()) return false;
    const PngHeaderChunk& h = png.header();
    if (uint32_t(target->width()) != h.width || uint32_t(target->height()) != h.height) return false;
    const bool want32 = target->format()->bitsPerPixel() == 32;
    // Formats are compared by pointer: another 32-bit format is refused, and so is a 24-bit target
    // for a palette picture.
    if (pngPixelFormat(png, want32) != target->format()) return false;
    ImageRowAccess rows;
    if (!rows.init(target)) return false;
    const int pixelBytes = want32 ? 4 : 3;
    // An RGB picture's transparent colour is not applied, as a grey picture's is not: the picture
    // shows opaque in its 24 or 32-bit format rather than not at all.
    const auto* transparency = png.findChunk<PngTransparencyChunk>();

    // Only the first 1 << depth entries are set, for grey alone; packedSample cannot yield a
    // larger index.
    uint8_t levels[256];
    const int depth = h.storedBits();
    if (h.colorType == 0)
        for (int i = 0; i < (1 << depth); ++i) levels[i] = greyLevel(unsigned(i), depth);
    // -1 matches no index. If several entries have alpha 0, the last one is taken.
    int transparentIndex = -1;
    // Stays 0 without a palette chunk, so every index but the transparent one then raises.
    uint32_t paletteCount = 0;
    if (h.colorType == 3) {
        if (transparency)
            for (int i = 0; i < 256; ++i)
                if (transparency->alphaTable[i] == 0) transparentIndex = i;
        if (const auto* palette = png.findChunk<PngPaletteChunk>()) paletteCount = palette->count;
    }
    // Palette pixels as finished BGRA values; the palette table already holds gamma-corrected
    // colours, and the transparent index is all zero.
    const bool partialAlpha = png.transparencyMode() == 2;
    uint8_t paletteColors[256][4] = {};
    for (uint32_t i = 0; i < 256 && h.colorType == 3; ++i) {
        if (static_cast<int>(i) == transparentIndex) continue;
        const GdiLikeRgbQuad& c = h.bitmapInfo.colors[i];
        putPixel(paletteColors[i], true, c.blue, c.green, c.red, partialAlpha ? transparency->alphaTable[i] : 255);
    }

    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* src = png.scanline(y);
        const uint8_t* alpha = png.alphaScanline(y);
        uint8_t* out = rows.rows[y];
        switch (h.colorType) {
        case 0:
            for (uint32_t x = 0; x < h.width; ++x, out += pixelBytes) {
                const uint8_t level = levels[packedSample(src, x, depth)];
                putPixel(out, want32, level, level, level, 255);
            }
            break;
        case 4:
            for (uint32_t x = 0; x < h.width; ++x, out += 4) putPixel(out, true, src[x], src[x], src[x], alpha[x]);
            break;
        case 6:
            pngRowKernels(hostSimdLevel()).bgrAndAlphaToBgra(out, src, alpha, h.width);
            break;
        case 2:
            if (!want32) {
                // Stored rows already have the target's byte order.
                std::memcpy(out, src, std::size_t(h.width) * 3);
                break;
            }
            for (uint32_t x = 0; x < h.width; ++x, out += 4, src += 3) putPixel(out, true, src[0], src[1], src[2], 255);
            break;
        default:
            for (uint32_t x = 0; x < h.width; ++x, out += 4) {
                const unsigned index = packedSample(src, x, depth);
                // The transparent index is allowed even past the palette's end. Raising here
                // leaves the rows above already converted in target.
                if (index >= paletteCount && static_cast<int>(index) != transparentIndex)
                    throw PngNotAssignable::paletteIndex();
                std::memcpy(out, &paletteColors[index], 4);
            }
        }
    }
    return true;
}

GdiLikePalette* PngImage::palette() {
    // Built once and kept: later changes to the colour table do not reach an existing handle.
    if (paletteHandle || !hasHeader()) return paletteHandle;
    const PngHeaderChunk& h = header();
    if (h.colorType != 0 && h.colorType != 3) return nullptr;
    GdiLikeLogPalette logical{0x300, std::vector<GdiLikePaletteEntry>(256)};
    for (int i = 0; i < 256; ++i)
        logical.entries[i] = {h.bitmapInfo.colors[i].red, h.bitmapInfo.colors[i].green, h.bitmapInfo.colors[i].blue, 0};
    paletteHandle = createGdiLikePalette(logical);
    return paletteHandle;
}

uint32_t PngImage::pixel(int32_t x, int32_t y) {
    if (!hasHeader() || x < 0 || y < 0 || uint32_t(x) >= width() || uint32_t(y) >= height()) return 0;
    const PngHeaderChunk& h = header();
    const uint8_t* row = scanline(uint32_t(y));
    // Red goes in the low byte: red 0x12, green 0x34, blue 0x56 gives 0x563412.
    const auto rgb = [](uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; };
    if (!h.hasPalette) return rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    const int bits = h.storedBits();
    const unsigned sample = packedSample(row, uint32_t(x), bits);
    if (h.colorType == 3) {
        // The palette table already holds gamma-corrected colours.
        const GdiLikeRgbQuad& c = h.bitmapInfo.colors[sample];
        return rgb(c.red, c.green, c.blue);
    }
    // Grey samples are stored without gamma, so it is applied on reading.
    const uint8_t level = gammaTable[greyLevel(sample, bits)];
    return rgb(level, level, level);
}

void PngImage::setPixel(int32_t x, int32_t y, uint32_t color) {
    if (!hasHeader() || x < 0 || y < 0 || uint32_t(x) >= width() || uint32_t(y) >= height()) return;
    PngHeaderChunk& h = header();
    uint8_t* row = scanline(uint32_t(y));
    // While this flag is false, decodePngImageData may use the rows as scratch space and clear
    // them, so it is set before a pixel is stored.
    h.imageDataWritten = true;
    if (!h.hasPalette) {
        row[x * 3] = uint8_t(color >> 16);
        row[x * 3 + 1] = uint8_t(color >> 8);
        row[x * 3 + 2] = uint8_t(color);
        return;
    }
    const int32_t index = nearestPaletteIndex(palette(), color);
    // A negative index leaves the pixel as it was.
    if (index >= 0) putPackedSample(row, uint32_t(x), h.storedBits(), unsigned(index));
}

} // namespace zt
