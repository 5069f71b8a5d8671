#pragma once
// Device-independent bitmaps: BMP files (file header, info header, palette or masks, rows) into
// a Bitmap, and the colour image of an icon or cursor entry (rows of doubled height followed by
// a one-bit AND mask) into a 32-bit Bitmap.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/streams/stream.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

// The first 40 bytes of an info header.
struct BmpInfoHeader {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
};

constexpr uint32_t bmpCompressionNone = 0;
constexpr uint32_t bmpCompressionRle8 = 1;
constexpr uint32_t bmpCompressionRle4 = 2;
constexpr uint32_t bmpCompressionBitFields = 3;

// How the stored rows become pixels.
enum class BmpPixels { rle8, rle4, indexed, direct };

struct BmpLayout {
    // Null when the variant is not accepted.
    PixelFormat* format = nullptr;
    BmpPixels pixels = BmpPixels::direct;
};

// Reads 40 bytes at the position; false when fewer remain or the header is not one we read
// (a zero bit count outside embedded JPEG and PNG, a width below 1, a height of 0, planes other
// than 1, an unknown compression, or a size over the picture cap).
bool readBmpInfoHeader(Stream& stream, BmpInfoHeader& info);
// The variant's result format and pixel path; icon images expand palettes to 32 bits and are
// never run-length coded. greenMask counts only for 16-bit bit fields.
BmpLayout chooseBmpLayout(const BmpInfoHeader& info, uint32_t greenMask, bool icon);

// Reads a file header and info header from the position, then the masks they need: the layout
// (format null when rejected), leaving the stream at the palette. Exact-read errors pass out.
BmpLayout readBmpFileLayout(Stream& stream, BmpInfoHeader& info, uint32_t& fileSize, uint32_t& pixelOffset);

// The stream stands at the file header. Null for a rejected or damaged file, with the position
// put back; read errors of a palette or masks cut short pass out after the same clean-up. With
// opaqueIfNoAlpha a 32-bit picture whose alpha bytes are all 0 comes out opaque.
Ref<Bitmap> decodeBmpFile(Stream& stream, bool opaqueIfNoAlpha);
// The stream stands at the info header of an icon image; null as for decodeBmpFile.
Ref<Bitmap> decodeIconDib(Stream& stream);

// Each reads one stored row of width palette indices and leaves one index byte per pixel in row
// (at least width bytes); false when the stream gives fewer bytes than the row needs.
bool readBmpRow1(Stream& stream, uint8_t* row, int32_t width);
bool readBmpRow4(Stream& stream, uint8_t* row, int32_t width);
bool readBmpRow8(Stream& stream, uint8_t* row, int32_t width);

// Run-length data into an index buffer of rowCount rows of rowLength index bytes; false when the
// data ends early or a run would pass the buffer's end.
bool decodeBmpRle8(Stream& stream, uint8_t* buffer, int32_t rowLength, int32_t rowCount);
bool decodeBmpRle4(Stream& stream, uint8_t* buffer, int32_t rowLength, int32_t rowCount);

} // namespace zt
