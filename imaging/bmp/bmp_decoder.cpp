/*
 * Decoding goes from header to layout to rows: readBmpInfoHeader checks the sizes, chooseBmpLayout
 * picks the result format and the pixel path, and readStoredRows or decodeRlePicture fills the
 * picture along that path. Files find their pixels through the offset in the file header, whereas
 * icon images have none, so decodeIcon depends on reading masks, palette and rows in order. A
 * layout with a null format means rejection and has to be tested before anything else of it is
 * used. The two public decoders run inside restoringPosition, which puts the stream back on
 * failure.
 */
#include "imaging/bmp/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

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
// Info headers from this size on hold the red, green and blue masks at maskOffset, and from
// alphaHeaderSize on the alpha mask after them.
constexpr uint32_t maskHeaderSize = 52;
constexpr uint32_t alphaHeaderSize = 56;
constexpr int64_t maskOffset = 40;
// The widest channel the bit-field converters take.
constexpr int32_t maxMaskBits = 16;

using Palette = std::array<uint32_t, 256>;

// Packed indices of perPixel bits (1 or 4) read into the row's tail and spread towards its front.
bool readPackedRow(Stream& stream, uint8_t* row, int32_t width, int32_t bits) {
    // No second buffer is needed because the packed bytes sit at the end of the row and writing
    // never overtakes reading. With 10 pixels of 1 bit, 2 bytes are read into row[8] and row[9];
    // the first spreads over row[0] to row[7], the second over row[8] and row[9].
    const int32_t perByte = 8 / bits;
    const int32_t bytes = (width + perByte - 1) / perByte;
    uint8_t* packed = row + (width - bytes);
    if (stream.readFully(packed, bytes) != bytes) return false;
    const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
    for (int32_t j = 0; j < bytes; ++j) {
        // Loaded first: the pixels of this byte may land on it.
        const uint8_t b = packed[j];
        const int32_t first = j * perByte;
        // The last byte may hold fewer pixels than it has room for; its spare low bits are
        // ignored.
        const int32_t n = std::min(perByte, width - first);
        // The leftmost pixel is in the highest bits: at 4 bits a byte 0xA3 is shifted by 4 and
        // then by 0, giving 10 and 3.
        for (int32_t k = 0; k < n; ++k) row[first + k] = (b >> (8 - bits * (k + 1))) & mask;
    }
    return true;
}

// Colours 0..n-1 from the stream (n from colorsUsed, at most 2^bits); the rest transparent.
void readPalette(Stream& stream, const BmpInfoHeader& info, Palette& palette) {
    // All 256 entries are set, so an index beyond the stored colours still finds a defined one.
    palette.fill(transparentColor);
    const uint32_t full = 1u << info.bitsPerPixel;
    // A count of 0 or one too large means the full palette: 4-bit pictures with colorsUsed 0 or
    // 300 both read 16 entries. The limit also keeps the writes inside the array.
    const uint32_t n = info.colorsUsed == 0 || info.colorsUsed > full ? full : info.colorsUsed;
    for (uint32_t i = 0; i < n; ++i) palette[i] = stream.readUInt32();
}

bool hasMasks(const BmpInfoHeader& info) {
    return (info.bitsPerPixel == 16 || info.bitsPerPixel == 32) && info.compression == bmpCompressionBitFields;
}

// Red, green and blue from the position, and alpha after them when asked.
BmpMasks readMasks(Stream& stream, bool withAlpha) {
    BmpMasks masks;
    masks.red = stream.readUInt32();
    masks.green = stream.readUInt32();
    masks.blue = stream.readUInt32();
    // Without this read alpha stays 0, which maskedFormatName takes as no alpha channel.
    if (withAlpha) masks.alpha = stream.readUInt32();
    return masks;
}

bool sameMasks(const BmpMasks& a, const BmpMasks& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The format string of stored pixels of `bits` bits with these masks, highest bits first ("X1B5G5R5",
// gaps as padding); empty when the converters cannot express them.
AnsiString maskedFormatName(const BmpMasks& masks, int32_t bits) {
    struct Run {
        uint32_t mask;
        char letter;
    };
    Run runs[] = {{masks.red, 'R'}, {masks.green, 'G'}, {masks.blue, 'B'}, {masks.alpha, 'A'}};
    // Computed in 64 bits because a 32-bit 1 cannot be shifted by 32, the depth of the widest
    // pixels.
    const uint64_t all = (uint64_t(1) << bits) - 1;
    uint32_t used = 0;
    for (const Run& run : runs) {
        if (run.mask == 0) {
            if (run.letter != 'A') return {};
            continue;
        }
        // Adding the lowest set bit to an unbroken run carries past its top and leaves no common
        // bit: 0x03E0 + 0x0020 is 0x0400. A mask with a gap such as 0x0005 gives 0x0006, which
        // still shares bit 2, and is refused.
        const uint64_t lowest = run.mask & (~run.mask + 1);
        // One run of bits, inside the pixel, apart from the others and narrow enough.
        if ((run.mask & ~all) != 0 || (run.mask & used) != 0 || ((run.mask + lowest) & run.mask) != 0 ||
            std::popcount(run.mask) > maxMaskBits)
            return {};
        used |= run.mask;
    }
    // As the runs do not overlap, the larger mask is also the one higher in the pixel. An absent
    // alpha sorts last and is skipped below.
    std::sort(std::begin(runs), std::end(runs), [](const Run& a, const Run& b) { return a.mask > b.mask; });
    AnsiString name;
    // The lowest bit already named; the distance from it to the next run is padding. For 16 bits
    // with blue 0x7C00, green 0x03E0 and red 0x001F, blue ends at bit 15, so X1 comes first, then
    // B5, G5 and R5 bring top to 10, 5 and 0: "X1B5G5R5".
    int32_t top = bits;
    for (const Run& run : runs) {
        if (run.mask == 0) continue;
        const int32_t shift = std::countr_zero(run.mask);
        const int32_t width = std::popcount(run.mask);
        if (top > shift + width) name += "X" + std::to_string(top - shift - width);
        name += run.letter + std::to_string(width);
        top = shift;
    }
    if (top > 0) name += "X" + std::to_string(top);
    return name;
}

// Bit fields other than the standard sets, converted into 32-bit pixels.
BmpLayout convertedLayout(const BmpMasks& masks, int32_t bits) {
    const AnsiString name = maskedFormatName(masks, bits);
    // An empty layout has a null format, so masks the converters cannot take reject the picture.
    if (name.empty()) return {};
    return {bgra32Format, BmpPixels::converted, Ref<PixelFormat>::adopt(PixelFormat::parse(name))};
}

// A positive height stores the bottom row first: of 3 rows, stored row 0 is picture row 2. The
// mapping is its own inverse, so decodeRlePicture can pass a picture row and get the stored one.
// Only the sign of storedHeight counts, which lets icons pass their doubled height.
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
    // Formats other than bgra32Format are written as three bytes a pixel, blue first, so the
    // picture must be a 24-bit one here. The top byte of the palette entry is dropped.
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
    // Both references must outlive the read; the callers keep the header and layout in their own
    // locals.
    const BmpInfoHeader& info;
    const BmpLayout& layout;
    int64_t start;
    int64_t stride;
};

// The uncompressed rows into the picture, every pixel byte written (the picture need not be
// zeroed): palette rows through one row buffer (a short row fails), direct rows straight into the
// picture (zero where the data ends), converted rows through one row buffer (a short row converts
// as if its missing bytes were zero).
bool readStoredRows(Stream& stream, const StoredRows& rows, const Palette& palette, Bitmap& picture) {
    const int32_t width = picture.width();
    const int32_t height = picture.height();
    const int64_t size = stream.size();
    const BmpPixels pixels = rows.layout.pixels;
    // The bytes that hold pixels, without the padding that stride steps over: 3 pixels of 24 bits
    // use 9 bytes of a 12-byte row. Converted rows are counted in the stored format, direct ones
    // in the picture's.
    const int32_t rowBytes = width * (pixels == BmpPixels::converted ? rows.layout.stored->bytesPerPixel()
                                                                     : picture.format()->bytesPerPixel());
    PixelConverter* converter =
        pixels == BmpPixels::converted ? pixelFormatConverter(picture.format(), rows.layout.stored.get()) : nullptr;
    // Indexed rows need one byte a pixel even for packed indices, since readPackedRow spreads them
    // in place.
    Bytes buffer(pixels == BmpPixels::indexed ? static_cast<std::size_t>(width)
                 : converter                  ? static_cast<std::size_t>(rowBytes)
                                              : 0);
    for (int32_t r = 0; r < height; ++r) {
        const int64_t at = rows.start + r * rows.stride;
        const int32_t y = pictureRowOf(r, rows.info.height, height);
        // A negative size means the length is unknown, and then the read itself has to show where
        // the data ends.
        const bool beyondEnd = size >= 0 && at > size;
        if (pixels == BmpPixels::indexed) {
            if (beyondEnd) return false;
            stream.seek(at);
            if (!readIndexRow(stream, buffer.data(), width, rows.info.bitsPerPixel)) return false;
            storeIndices(buffer.data(), palette, picture, y);
        } else if (converter) {
            // The buffer is shared by all rows, so without this a short row would show pixels of
            // the row before it.
            std::fill(buffer.begin(), buffer.end(), 0);
            if (!beyondEnd) {
                stream.seek(at);
                stream.readFully(buffer.data(), rowBytes);
            }
            converter->convertRow(picture.row(y), 0, buffer.data(), width);
        } else {
            uint8_t* out = picture.row(y);
            int32_t got = 0;
            if (!beyondEnd) {
                stream.seek(at);
                // A negative result counts as no bytes, so that the fill below starts at the row's
                // beginning and not before it.
                got = std::max(stream.readFully(out, rowBytes), 0);
            }
            std::fill(out + got, out + rowBytes, uint8_t(0));
        }
    }
    return true;
}

// Reads the rows as 32-bit pixels, so the picture must already be bgra32Format; the same holds for
// makeOpaque.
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
    // Widened before the absolute value, because the smallest int32_t has no positive counterpart
    // in 32 bits. The same widened height went through the size check in readBmpInfoHeader.
    const int32_t rows = static_cast<int32_t>(std::abs(int64_t(info.height)));
    Bytes indices(static_cast<std::size_t>(int64_t(info.width) * rows));
    const bool decoded = pixels == BmpPixels::rle4 ? decodeBmpRle4(stream, indices.data(), info.width, rows)
                                                   : decodeBmpRle8(stream, indices.data(), info.width, rows);
    if (!decoded) return nullptr;
    Ref<Bitmap> picture = Bitmap::create(info.width, rows, bgr24Format);
    // The coding is expanded in stored order first and the rows are turned over only here, because
    // its runs may continue from one stored row into the next.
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
    // A file that claims more bytes than the stream holds from its start is refused; a claim that
    // is too small, even 0, passes.
    if (!layout.format || stream.size() - start < fileSize) return nullptr;
    Palette palette{};
    // The palette must be read now, while the stream still stands where readBmpFileLayout left it.
    // Direct and converted pictures skip theirs, since their rows are found through pixelOffset.
    if (layout.pixels != BmpPixels::direct && layout.pixels != BmpPixels::converted) readPalette(stream, info, palette);
    const int64_t pixelStart = start + pixelOffset;
    if (layout.pixels == BmpPixels::rle8 || layout.pixels == BmpPixels::rle4) {
        // Run-length data is read on from the current position, whereas readStoredRows seeks for
        // each row itself.
        stream.seek(pixelStart);
        return decodeRlePicture(stream, info, layout.pixels, palette);
    }
    const int32_t rows = static_cast<int32_t>(std::abs(int64_t(info.height)));
    Ref<Bitmap> picture = Bitmap::createForOverwrite(info.width, rows, layout.format);
    const StoredRows stored{info, layout, pixelStart, host::dibStride(info.width, info.bitsPerPixel)};
    if (!readStoredRows(stream, stored, palette, *picture)) return nullptr;
    // The format is tested before alphaAllZero, which may only see 32-bit rows.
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
        // When the row is missing or short, present is false and bits is not looked at, as it may
        // hold an earlier row's mask.
        if (present) {
            stream.seek(at);
            present = readBmpRow1(stream, bits.data(), width);
        }
        // The colour bits stay and alpha is replaced outright, including whatever a palette entry
        // carried in its top byte.
        for (int32_t x = 0; x < width; ++x) row[x] = (row[x] & 0x00FFFFFFu) | (present && bits[x] ? 0u : 0xFF000000u);
    }
}

Ref<Bitmap> decodeIcon(Stream& stream) {
    BmpInfoHeader info;
    if (!readBmpInfoHeader(stream, info)) return nullptr;
    // The height counts the colour rows and the mask rows together, so 64 means a picture of 32
    // rows. A height of 1 or -1 halves to 0 and is refused.
    const int32_t rows = static_cast<int32_t>(std::abs(int64_t(info.height / 2)));
    if (rows == 0) return nullptr;
    // Icon images keep their masks (16 bits only) right after the 40 header bytes, whatever the
    // header's size.
    const bool masked = hasMasks(info) && info.bitsPerPixel == 16;
    // 32-bit bit fields are given the standard masks without reading any, so their rows are copied
    // and the stream stays right behind the 40 header bytes.
    const BmpLayout layout = chooseBmpLayout(info, masked ? readMasks(stream, false) : bmpMasks32, true);
    if (!layout.format) return nullptr;
    Palette palette{};
    if (layout.pixels == BmpPixels::indexed) readPalette(stream, info, palette);
    // Taken only after masks and palette have been read, because the rows follow them directly and
    // no offset names the place.
    const int64_t rowsStart = stream.position();
    const int64_t stride = host::dibStride(info.width, info.bitsPerPixel);
    Ref<Bitmap> picture = Bitmap::createForOverwrite(info.width, rows, layout.format);
    if (!readStoredRows(stream, {info, layout, rowsStart, stride}, palette, *picture)) return nullptr;
    // The 16 and 24-bit layouts have no room for the alpha that the mask supplies, so they are
    // widened first.
    if (picture->format() != bgra32Format) {
        Ref<Bitmap> converted = Bitmap::create(info.width, rows, bgra32Format);
        converted->copyImage(picture.get());
        picture = std::move(converted);
    }
    // A 32-bit image with any alpha set keeps it and its mask is ignored. The mask lies behind all
    // colour rows: for 32 by 32 pixels of 32 bits, 32 rows of 128 bytes put it 4096 bytes after
    // rowsStart.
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
    // Tested before the first read, so a stream that is too short is not moved. Exactly 40 bytes
    // are consumed below even when headerSize says more; stepping over the rest is up to the
    // caller.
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
    // Embedded JPEG and PNG may have a bit count of 0. Such a header is accepted here, but
    // chooseBmpLayout has no case for 0 bits and rejects the picture.
    const bool embedded = info.compression == embeddedJpeg || info.compression == embeddedPng;
    return (info.bitsPerPixel != 0 || embedded) && info.width > 0 && info.height != 0 && info.planes == 1 &&
           info.compression < 6 && pictureSizeAllowed(info.width, std::abs(int64_t(info.height)));
}

BmpLayout chooseBmpLayout(const BmpInfoHeader& info, const BmpMasks& masks, bool icon) {
    const uint32_t c = info.compression;
    // In a file these compressions of palette and 24-bit pictures are Huffman, RLE24, JPEG or PNG
    // data, never rows; icon images are read as rows whatever their compression.
    const bool rows = icon || c == bmpCompressionNone;
    switch (info.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
        // Each run-length coding belongs to one depth: RLE8 with 4-bit pixels, or RLE4 with 8-bit
        // ones, gives the empty layout.
        if (!icon && c == bmpCompressionRle8)
            return info.bitsPerPixel == 8 ? BmpLayout{bgr24Format, BmpPixels::rle8, {}} : BmpLayout{};
        if (!icon && c == bmpCompressionRle4)
            return info.bitsPerPixel == 4 ? BmpLayout{bgr24Format, BmpPixels::rle4, {}} : BmpLayout{};
        if (!rows) return {};
        return {icon ? bgra32Format : bgr24Format, BmpPixels::indexed, {}};
    case 16:
        // Without bit fields 16-bit pixels are 5-5-5, and masks is not consulted.
        if (c == bmpCompressionNone) return {rgb555Format, BmpPixels::direct, {}};
        if (c != bmpCompressionBitFields) return {};
        if (sameMasks(masks, bmpMasks555)) return {rgb555Format, BmpPixels::direct, {}};
        if (sameMasks(masks, bmpMasks565)) return {rgb565Format, BmpPixels::direct, {}};
        return convertedLayout(masks, 16);
    case 24:
        if (!rows) return {};
        return {bgr24Format, BmpPixels::direct, {}};
    case 32: {
        if (c == bmpCompressionNone) return {bgra32Format, BmpPixels::direct, {}};
        if (c != bmpCompressionBitFields) return {};
        // The standard colour masks keep the fourth byte as alpha, whether or not the header names it.
        BmpMasks colours = masks;
        if (colours.alpha == 0xFF000000u) colours.alpha = 0;
        if (sameMasks(colours, bmpMasks32)) return {bgra32Format, BmpPixels::direct, {}};
        // The unchanged masks go on, so a top-byte alpha is kept: red 0x000000FF, green
        // 0x0000FF00, blue 0x00FF0000 and alpha 0xFF000000 become "A8B8G8R8".
        return convertedLayout(masks, 32);
    }
    default:
        return {};
    }
}

BmpLayout readBmpFileLayout(Stream& stream, BmpInfoHeader& info, uint32_t& fileSize, uint32_t& pixelOffset) {
    const int64_t start = stream.position();
    // On this failure fileSize and pixelOffset are left as they were, so the caller must check the
    // layout's format before using them.
    if (stream.remaining() < fileHeaderSize || stream.readWord() != bmpFileType) return {};
    fileSize = stream.readUInt32();
    stream.readWord();
    stream.readWord();
    pixelOffset = stream.readUInt32();
    if (!readBmpInfoHeader(stream, info)) return {};
    const int64_t paletteStart = start + fileHeaderSize + info.headerSize;
    BmpMasks masks;
    if (hasMasks(info)) {
        const bool inHeader = info.headerSize >= maskHeaderSize;
        // With a 40-byte header both places are the same, 54 bytes after start. With a longer
        // header that holds masks, paletteStart lies beyond them.
        stream.seek(inHeader ? start + fileHeaderSize + maskOffset : paletteStart);
        masks = readMasks(stream, info.headerSize >= alphaHeaderSize);
    }
    // Needed after the masks as well as without them, since a header longer than 40 bytes has only
    // been read in part.
    stream.seek(paletteStart);
    return chooseBmpLayout(info, masks, false);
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

// The input reads ahead in blocks, so the stream may end up well past the last coded byte used.
bool decodeBmpRle8(Stream& stream, uint8_t* buffer, int32_t rowLength, int32_t rowCount) {
    RleInput input(stream);
    return expandRle(input, buffer, rowLength, rowCount, false, RleEdge::failPastBuffer);
}

// rowLength counts pixels here too, as each nibble becomes a whole index byte.
bool decodeBmpRle4(Stream& stream, uint8_t* buffer, int32_t rowLength, int32_t rowCount) {
    RleInput input(stream);
    return expandRle(input, buffer, rowLength, rowCount, true, RleEdge::failPastBuffer);
}

} // namespace zt
