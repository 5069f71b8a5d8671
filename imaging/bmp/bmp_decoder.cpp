#include "imaging/bmp/bmp_decoder.h"

#include <algorithm>
#include <array>

#include "drawing/drawing_constants.h"
#include "foundation/core/types.h"
#include "host/gdi/gdi.h"
#include "imaging/bmp/bmp_rle.h"
#include "imaging/pictures/picture_limits.h"

namespace zt {
namespace {

constexpr uint16_t bmpFileType = 0x4D42;
constexpr int32_t fileHeaderSize = 14;
constexpr int32_t infoHeaderSize = 40;
constexpr uint32_t embeddedJpeg = 4;
constexpr uint32_t embeddedPng = 5;
constexpr uint32_t green555 = 0x03E0;
constexpr uint32_t green565 = 0x07E0;

using Palette = std::array<uint32_t, 256>;

// Packed indices of perPixel bits (1 or 4) read into the row's tail and spread towards its front.
bool readPackedRow(Stream& stream, uint8_t* row, int32_t width, int32_t bits) {
    const int32_t perByte = 8 / bits;
    const int32_t bytes = (width + perByte - 1) / perByte;
    uint8_t* packed = row + (width - bytes);
    if (stream.readFully(packed, bytes) != bytes) return false;
    const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
    for (int32_t j = 0; j < bytes; ++j) {
        // Loaded first: the pixels of this byte may land on it.
        const uint8_t b = packed[j];
        const int32_t first = j * perByte;
        const int32_t n = std::min(perByte, width - first);
        for (int32_t k = 0; k < n; ++k) row[first + k] = (b >> (8 - bits * (k + 1))) & mask;
    }
    return true;
}

// Colours 0..n-1 from the stream (n from colorsUsed, at most 2^bits); the rest transparent.
void readPalette(Stream& stream, const BmpInfoHeader& info, Palette& palette) {
    palette.fill(transparentColor);
    const uint32_t full = 1u << info.bitsPerPixel;
    const uint32_t n = info.colorsUsed == 0 || info.colorsUsed > full ? full : info.colorsUsed;
    for (uint32_t i = 0; i < n; ++i) palette[i] = stream.readUInt32();
}

uint32_t readGreenMask(Stream& stream, const BmpInfoHeader& info) {
    if (info.bitsPerPixel != 16 || info.compression != bmpCompressionBitFields) return 0;
    stream.readUInt32();
    const uint32_t green = stream.readUInt32();
    stream.readUInt32();
    return green;
}

int32_t pictureRowOf(int32_t storedRow, int32_t storedHeight, int32_t rows) {
    return storedHeight > 0 ? rows - 1 - storedRow : storedRow;
}

void storeIndices(const uint8_t* indices, const Palette& palette, Bitmap& picture, int32_t y) {
    const int32_t width = picture.width();
    if (picture.format() == bgra32Format) {
        uint32_t* out = picture.row32(y);
        for (int32_t x = 0; x < width; ++x) out[x] = palette[indices[x]];
        return;
    }
    uint8_t* out = picture.row(y);
    for (int32_t x = 0; x < width; ++x, out += 3) {
        const uint32_t c = palette[indices[x]];
        out[0] = static_cast<uint8_t>(c);
        out[1] = static_cast<uint8_t>(c >> 8);
        out[2] = static_cast<uint8_t>(c >> 16);
    }
}

bool readIndexRow(Stream& stream, uint8_t* row, int32_t width, int32_t bits) {
    return bits == 8 ? readBmpRow8(stream, row, width) : readPackedRow(stream, row, width, bits);
}

// Where the stored rows are and how they are laid out.
struct StoredRows {
    const BmpInfoHeader& info;
    BmpPixels pixels;
    int64_t start;
    int64_t stride;
};

// The uncompressed rows into the picture: palette rows through one row buffer (a short row fails),
// direct rows straight into the picture (a short row keeps its zero bytes).
bool readStoredRows(Stream& stream, const StoredRows& rows, const Palette& palette, Bitmap& picture) {
    const int32_t width = picture.width();
    const int32_t height = picture.height();
    const int64_t size = stream.size();
    const int32_t rowBytes = width * picture.format()->bytesPerPixel();
    Bytes indices(rows.pixels == BmpPixels::indexed ? static_cast<std::size_t>(width) : 0);
    for (int32_t r = 0; r < height; ++r) {
        const int64_t at = rows.start + r * rows.stride;
        const int32_t y = pictureRowOf(r, rows.info.height, height);
        const bool beyondEnd = size >= 0 && at > size;
        if (rows.pixels == BmpPixels::indexed) {
            if (beyondEnd) return false;
            stream.seek(at);
            if (!readIndexRow(stream, indices.data(), width, rows.info.bitsPerPixel)) return false;
            storeIndices(indices.data(), palette, picture, y);
        } else if (!beyondEnd) {
            stream.seek(at);
            stream.readFully(picture.row(y), rowBytes);
        }
    }
    return true;
}

bool alphaAllZero(const Bitmap& picture) {
    for (int32_t y = 0; y < picture.height(); ++y) {
        const uint32_t* row = picture.row32(y);
        for (int32_t x = 0; x < picture.width(); ++x)
            if (row[x] >> 24) return false;
    }
    return true;
}

void makeOpaque(Bitmap& picture) {
    for (int32_t y = 0; y < picture.height(); ++y) {
        uint32_t* row = picture.row32(y);
        for (int32_t x = 0; x < picture.width(); ++x) row[x] |= 0xFF000000u;
    }
}

Ref<Bitmap> decodeRlePicture(Stream& stream, const BmpInfoHeader& info, BmpPixels pixels, const Palette& palette) {
    const int32_t rows = static_cast<int32_t>(std::abs(int64_t(info.height)));
    Bytes indices(static_cast<std::size_t>(int64_t(info.width) * rows));
    const bool decoded = pixels == BmpPixels::rle4 ? decodeBmpRle4(stream, indices.data(), info.width, rows)
                                                   : decodeBmpRle8(stream, indices.data(), info.width, rows);
    if (!decoded) return nullptr;
    Ref<Bitmap> picture = Bitmap::create(info.width, rows, bgr24Format);
    for (int32_t y = 0; y < rows; ++y)
        storeIndices(indices.data() + int64_t(pictureRowOf(y, info.height, rows)) * info.width, palette, *picture, y);
    return picture;
}

Ref<Bitmap> decodeFile(Stream& stream, bool opaqueIfNoAlpha) {
    const int64_t start = stream.position();
    BmpInfoHeader info;
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
    const BmpLayout layout = readBmpFileLayout(stream, info, fileSize, pixelOffset);
    if (!layout.format || stream.size() - start < fileSize) return nullptr;
    Palette palette{};
    if (layout.pixels != BmpPixels::direct) readPalette(stream, info, palette);
    const int64_t pixelStart = start + pixelOffset;
    if (layout.pixels == BmpPixels::rle8 || layout.pixels == BmpPixels::rle4) {
        stream.seek(pixelStart);
        return decodeRlePicture(stream, info, layout.pixels, palette);
    }
    const int32_t rows = static_cast<int32_t>(std::abs(int64_t(info.height)));
    Ref<Bitmap> picture = Bitmap::create(info.width, rows, layout.format);
    const StoredRows stored{info, layout.pixels, pixelStart, host::dibStride(info.width, info.bitsPerPixel)};
    if (!readStoredRows(stream, stored, palette, *picture)) return nullptr;
    if (opaqueIfNoAlpha && layout.format == bgra32Format && alphaAllZero(*picture)) makeOpaque(*picture);
    return picture;
}

// Mask bit 0 makes a pixel opaque, 1 transparent; rows the stream cannot supply stay opaque.
void applyAndMask(Stream& stream, const BmpInfoHeader& info, int64_t maskStart, Bitmap& picture) {
    const int32_t width = picture.width();
    const int32_t height = picture.height();
    const int64_t stride = host::dibStride(width, 1);
    const int64_t size = stream.size();
    Bytes bits(static_cast<std::size_t>(width));
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* row = picture.row32(pictureRowOf(j, info.height, height));
        const int64_t at = maskStart + j * stride;
        bool present = size < 0 || at <= size;
        if (present) {
            stream.seek(at);
            present = readBmpRow1(stream, bits.data(), width);
        }
        for (int32_t x = 0; x < width; ++x) row[x] = (row[x] & 0x00FFFFFFu) | (present && bits[x] ? 0u : 0xFF000000u);
    }
}

Ref<Bitmap> decodeIcon(Stream& stream) {
    BmpInfoHeader info;
    if (!readBmpInfoHeader(stream, info)) return nullptr;
    const int32_t rows = static_cast<int32_t>(std::abs(int64_t(info.height / 2)));
    if (rows == 0) return nullptr;
    const BmpLayout layout = chooseBmpLayout(info, readGreenMask(stream, info), true);
    if (!layout.format) return nullptr;
    Palette palette{};
    if (layout.pixels == BmpPixels::indexed) readPalette(stream, info, palette);
    const int64_t rowsStart = stream.position();
    const int64_t stride = host::dibStride(info.width, info.bitsPerPixel);
    Ref<Bitmap> picture = Bitmap::create(info.width, rows, layout.format);
    if (!readStoredRows(stream, {info, layout.pixels, rowsStart, stride}, palette, *picture)) return nullptr;
    if (picture->format() != bgra32Format) {
        Ref<Bitmap> converted = Bitmap::create(info.width, rows, bgra32Format);
        converted->copyImage(picture.get());
        picture = std::move(converted);
    }
    if (info.bitsPerPixel < 32 || alphaAllZero(*picture))
        applyAndMask(stream, info, rowsStart + rows * stride, *picture);
    return picture;
}

// Runs a decoder, putting the stream back where it started unless a picture came.
template <typename Decode> Ref<Bitmap> restoringPosition(Stream& stream, Decode decode) {
    const int64_t start = stream.position();
    try {
        Ref<Bitmap> picture = decode();
        if (!picture) stream.seek(start);
        return picture;
    } catch (...) {
        stream.seek(start);
        throw;
    }
}

} // namespace

bool readBmpInfoHeader(Stream& stream, BmpInfoHeader& info) {
    if (stream.remaining() < infoHeaderSize) return false;
    info.headerSize = stream.readUInt32();
    info.width = stream.readInt32();
    info.height = stream.readInt32();
    info.planes = stream.readWord();
    info.bitsPerPixel = stream.readWord();
    info.compression = stream.readUInt32();
    info.imageSize = stream.readUInt32();
    info.xPixelsPerMetre = stream.readInt32();
    info.yPixelsPerMetre = stream.readInt32();
    info.colorsUsed = stream.readUInt32();
    info.colorsImportant = stream.readUInt32();
    const bool embedded = info.compression == embeddedJpeg || info.compression == embeddedPng;
    return (info.bitsPerPixel != 0 || embedded) && info.width > 0 && info.height != 0 && info.planes == 1 &&
           info.compression < 6 && pictureSizeAllowed(info.width, std::abs(int64_t(info.height)));
}

BmpLayout chooseBmpLayout(const BmpInfoHeader& info, uint32_t greenMask, bool icon) {
    const uint32_t c = info.compression;
    switch (info.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
        if (!icon && c == bmpCompressionRle8)
            return info.bitsPerPixel == 8 ? BmpLayout{bgr24Format, BmpPixels::rle8} : BmpLayout{};
        if (!icon && c == bmpCompressionRle4)
            return info.bitsPerPixel == 4 ? BmpLayout{bgr24Format, BmpPixels::rle4} : BmpLayout{};
        return {icon ? bgra32Format : bgr24Format, BmpPixels::indexed};
    case 16:
        if (c == bmpCompressionNone) return {rgb555Format, BmpPixels::direct};
        if (c != bmpCompressionBitFields) return {};
        if (greenMask == green555) return {rgb555Format, BmpPixels::direct};
        if (greenMask == green565) return {rgb565Format, BmpPixels::direct};
        return {};
    case 24:
        if (!icon && (c == bmpCompressionRle8 || c == bmpCompressionRle4)) return {};
        return {bgr24Format, BmpPixels::direct};
    case 32:
        if (c == bmpCompressionNone || c == bmpCompressionBitFields) return {bgra32Format, BmpPixels::direct};
        return {};
    default:
        return {};
    }
}

BmpLayout readBmpFileLayout(Stream& stream, BmpInfoHeader& info, uint32_t& fileSize, uint32_t& pixelOffset) {
    const int64_t start = stream.position();
    if (stream.remaining() < fileHeaderSize || stream.readWord() != bmpFileType) return {};
    fileSize = stream.readUInt32();
    stream.readWord();
    stream.readWord();
    pixelOffset = stream.readUInt32();
    if (!readBmpInfoHeader(stream, info)) return {};
    stream.seek(start + fileHeaderSize + info.headerSize);
    return chooseBmpLayout(info, readGreenMask(stream, info), false);
}

Ref<Bitmap> decodeBmpFile(Stream& stream, bool opaqueIfNoAlpha) {
    return restoringPosition(stream, [&] { return decodeFile(stream, opaqueIfNoAlpha); });
}

Ref<Bitmap> decodeIconDib(Stream& stream) {
    return restoringPosition(stream, [&] { return decodeIcon(stream); });
}

bool readBmpRow1(Stream& stream, uint8_t* row, int32_t width) {
    return readPackedRow(stream, row, width, 1);
}
bool readBmpRow4(Stream& stream, uint8_t* row, int32_t width) {
    return readPackedRow(stream, row, width, 4);
}
bool readBmpRow8(Stream& stream, uint8_t* row, int32_t width) {
    return stream.readFully(row, width) == width;
}

bool decodeBmpRle8(Stream& stream, uint8_t* buffer, int32_t rowLength, int32_t rowCount) {
    RleInput input(stream);
    return expandRle(input, buffer, rowLength, rowCount, false, RleEdge::failPastBuffer);
}

bool decodeBmpRle4(Stream& stream, uint8_t* buffer, int32_t rowLength, int32_t rowCount) {
    RleInput input(stream);
    return expandRle(input, buffer, rowLength, rowCount, true, RleEdge::failPastBuffer);
}

} // namespace zt
