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

// The bit-field masks of 16- and 32-bit pictures; alpha is 0 where the header has none.
struct BmpMasks {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t alpha = 0;
};

// The standard layouts, whose rows are copied as they are.
constexpr BmpMasks bmpMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr BmpMasks bmpMasks565{0xF800, 0x07E0, 0x001F, 0};
constexpr BmpMasks bmpMasks32{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

// How the stored rows become pixels: run-length data, palette indices, rows copied, or rows of
// other bit fields converted into 32-bit pixels.
enum class BmpPixels { rle8, rle4, indexed, direct, converted };

struct BmpLayout {
    // Null when the variant is not accepted.
    PixelFormat* format = nullptr;
    BmpPixels pixels = BmpPixels::direct;
    // The stored pixels' own format when they are converted: made for this picture alone, so that
    // masks from a file never become formats of the whole program.
    Ref<PixelFormat> stored;
};

// Reads 40 bytes at the position; false when fewer remain or the header is not one we read
// (a zero bit count outside embedded JPEG and PNG, a width below 1, a height of 0, planes other
// than 1, an unknown compression, or a size over the picture cap).
bool readBmpInfoHeader(Stream& stream, BmpInfoHeader& info);
// The variant's result format and pixel path; icon images expand palettes to 32 bits and are
// never run-length coded. The masks count only for 16 and 32-bit bit fields: the standard sets
// copy rows, other masks of one run of bits each (colour masks not 0, none overlapping, channels of
// up to 16 bits) are converted into 32-bit pixels, the rest is rejected. Files with 1, 4, 8 or 24
// bits whose compression is bit fields, JPEG or PNG hold no rows and are rejected too.
BmpLayout chooseBmpLayout(const BmpInfoHeader& info, const BmpMasks& masks, bool icon);

// Reads a file header and info header from the position, then the masks they need (inside a
// header of 52 bytes or more, which also holds alpha from 56 bytes on; else the three after it):
// the layout (format null when rejected), leaving the stream at the palette. Exact-read errors
// pass out.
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
