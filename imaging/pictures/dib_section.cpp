/*
 * Holds device-independent bitmaps: pixels in one block, with the header and palette GDI needs to
 * draw them. allocateBits is the centre: it settles depth and channel layout, drops the old
 * objects, obtains memory from the caller, GDI or a plain vector, and rebuilds the row pointers.
 * RLE decoding and drawing then work on those rows. DibImage presents a bottom-up section as a
 * top-down picture and can keep the section alive through a reference. dibFactoryLink offers such
 * pictures to general requests and passes on those it does not serve.
 */
#include "imaging/pictures/dib_section.h"

#include <bit>
#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "host/kernel/errors.h"
#include "imaging/bmp/bmp_rle.h"
#include "imaging/pictures/picture_limits.h"

namespace zt {

using namespace host;

namespace {

ImageFactory previousFactory = nullptr;

// Zero is not accepted: allocateBits replaces it by the screen's depth before asking, while
// allocateWithInfo returns null for it.
bool validBitCount(int32_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// The shift is done in 64 bits, and 32 or more gives all ones, as shifting a 32-bit value by its
// full width is undefined.
uint32_t lowOnes(int32_t bits) {
    return bits >= 32 ? 0xFFFFFFFFu : static_cast<uint32_t>((uint64_t(1) << bits) - 1);
}

// The shift that brings a channel's top bit to the top of a byte: 5 bits give 3, so 31 becomes
// 248.
uint8_t shiftUp(uint8_t width) {
    return width >= 8 ? 0 : static_cast<uint8_t>(8 - width);
}

// A missing format counts as 0 bits and is passed on. The depths are tested before dibPixelFormat
// is called because that function fails on a depth it does not know. Among 16-bit formats just
// rgb565Format is served.
Ref<Image> dibFactoryLink(uint32_t width, uint32_t height, PixelFormat* format, const ImageClass* wantedClass,
                          Image* source, const ProgressHandler& progress) {
    int32_t bits = format ? format->bitsPerPixel() : 0;
    // Formats the sections do not serve go on to the next link.
    if (wantedClass != &DibImage::classInfo || (bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        dibPixelFormat(bits) != format)
        return previousFactory ? previousFactory(width, height, format, wantedClass, source, progress) : nullptr;
    Ref<DibImage> image = createDibImage(requestedSide(width), requestedSide(height), bits);
    image->setProgress(progress);
    if (source) image->copyImage(source);
    return image;
}

} // namespace

DibSection::DibSection() {
    info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info_.bmiHeader.biPlanes = 1;
}

Ref<DibSection> DibSection::create() {
    return Ref<DibSection>::adopt(new DibSection);
}

void DibSection::setGreyPalette() {
    for (int32_t i = 0; i < 256; ++i) {
        auto level = static_cast<uint8_t>(i);
        info_.bmiColors[i] = {level, level, level, 0};
    }
}

// Lays out the section anew, or keeps it when nothing changes. A negative height means top-down
// rows; a bitCount of 0 means the screen's depth. Channel widths of 0 select the default layout.
// External bits are borrowed, so the caller must keep them alive while the section uses them.
DibSection* DibSection::allocateBits(uint8_t* externalBits, int32_t width, int32_t height, int32_t bitCount,
                                     uint8_t redBits, uint8_t greenBits, uint8_t blueBits) {
    if (bitCount == 0) {
        HDC screen = GetDC(0);
        bitCount = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(0, screen);
        if (bitCount == 16) {
            redBits = blueBits = 5;
            greenBits = static_cast<uint8_t>(probeScreen565());
        } else if (bitCount == 32) {
            redBits = greenBits = blueBits = 8;
        }
    }
    ZT_ASSERT(validBitCount(bitCount), "DIB section of " + std::to_string(bitCount) + " bits per pixel");
    // Widened before the sign change, since the lowest 32-bit value has no positive counterpart.
    // The size check follows before any member is altered, so a refused size leaves the section as
    // it was.
    int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    checkPictureSize(width, rows);

    // Bit fields exist only for 16 and 32 bits per pixel.
    bool masked = bitCount == 16 || bitCount == 32;
    bool fields = masked && (redBits || greenBits || blueBits);
    // These are the layouts BI_RGB implies at the two depths, so the shifts and masks agree with
    // what GDI assumes.
    if (!fields && bitCount == 16) redBits = greenBits = blueBits = 5;
    if (!fields && bitCount == 32) redBits = greenBits = blueBits = 8;
    BITMAPINFOHEADER& h = info_.bmiHeader;
    h.biCompression = fields ? BI_BITFIELDS : BI_RGB;
    if (masked) {
        // Channels are stacked from bit 0: blue, green, red. For 5-6-5, blue is 0x001F, green is
        // 0x07FF without blue, 0x07E0, and red is 0xF800. The masks take the place of the first
        // palette entries, where GDI looks for them.
        uint32_t blue = lowOnes(blueBits);
        uint32_t green = lowOnes(blueBits + greenBits) & ~blue;
        uint32_t red = lowOnes(blueBits + greenBits + redBits) & ~(green | blue);
        uint32_t masks[3] = {red, green, blue};
        std::memcpy(info_.bmiColors, masks, sizeof masks);
    }
    // An unchanged layout keeps its pixels and handles: nothing is cleared and onAllocated_ is not
    // called.
    if (!externalBits && bits_ && width == h.biWidth && height == h.biHeight && bitCount == h.biBitCount &&
        redBits == redBits_ && greenBits == greenBits_ && blueBits == blueBits_)
        return this;

    // Within the cap, stride and size fit easily; they are computed wide all the same.
    int64_t stride = dibStride(width, bitCount);
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biSizeImage = static_cast<DWORD>(stride * rows);
    rowCount_ = static_cast<int32_t>(rows);
    stride_ = static_cast<int32_t>(stride);
    // Bytes between the last pixel and the next row: 3 pixels of 24 bits fill 9 bytes of a 12-byte
    // stride, leaving 3.
    rowPadding_ = static_cast<int32_t>(stride - (static_cast<int64_t>(width) * bitCount + 7) / 8);
    blueBits_ = blueBits;
    greenBits_ = greenBits;
    redBits_ = redBits;
    blueShiftUp_ = shiftUp(blueBits);
    greenShiftUp_ = shiftUp(greenBits);
    redShiftUp_ = shiftUp(redBits);
    greenPosition_ = blueBits;
    redPosition_ = static_cast<uint8_t>(blueBits + greenBits);

    // The old DC, bitmap and plain memory go before the new ones are stored; otherwise their
    // handles would be overwritten and lost. The row pointers into that memory are dropped with
    // them.
    releaseObjects();
    rows_.clear();
    bits_ = nullptr;
    if (externalBits) {
        bits_ = externalBits;
    } else if (useDibSection_) {
        void* memory = nullptr;
        // GDI allocates the pixels and returns their address in memory. They live as long as the
        // bitmap, so DeleteObject releases them and ownsBits_ stays false.
        HBITMAP bitmap =
            CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info_), DIB_RGB_COLORS, &memory, 0, 0);
        if (!bitmap || !memory) {
            // Keeps the row count in step with rows_, which is already empty when the error is
            // thrown.
            rowCount_ = 0;
            throw OSError(static_cast<int32_t>(GetLastError()));
        }
        bitmap_ = bitmap;
        ownsBitmap_ = true;
        memoryDC_ = CreateCompatibleDC(0);
        ownsDC_ = true;
        SelectObject(memoryDC_, bitmap_);
        bits_ = static_cast<uint8_t*>(memory);
    } else {
        plainBits_.assign(static_cast<std::size_t>(h.biSizeImage), 0);
        bits_ = plainBits_.data();
        ownsBits_ = true;
    }
    rows_.resize(rowCount_);
    // Rows are numbered by address: in a bottom-up section row 0 is the bottom line of the
    // picture.
    for (int32_t i = 0; i < rowCount_; ++i) rows_[i] = bits_ + static_cast<intptr_t>(i) * stride_;
    // The callback's result becomes the result of the call, so callers should use the returned
    // pointer.
    return onAllocated_.function ? onAllocated_.function(onAllocated_.context, this) : this;
}

// Takes depth, size, palette and channel widths from a foreign header. An unsupported depth
// returns null here, where allocateBits would assert.
DibSection* DibSection::allocateWithInfo(const BITMAPINFO256& info) {
    const BITMAPINFOHEADER& h = info.bmiHeader;
    if (!validBitCount(h.biBitCount)) return nullptr;
    uint32_t masks[3];
    std::memcpy(masks, info.bmiColors, sizeof masks);
    DWORD compression = h.biCompression;
    // The section stores expanded rows, so a run-length header is treated as an uncompressed one.
    if (compression == BI_RLE8 || compression == BI_RLE4)
        compression = masks[0] | masks[1] | masks[2] ? BI_BITFIELDS : BI_RGB;
    uint8_t red = 0, green = 0, blue = 0;
    if ((h.biBitCount == 16 || h.biBitCount == 32) && compression == BI_BITFIELDS) {
        // Just the number of bits in each mask is passed on: 0xF800, 0x07E0 and 0x001F give 5, 6
        // and 5. allocateBits works out the positions itself.
        red = static_cast<uint8_t>(std::popcount(masks[0]));
        green = static_cast<uint8_t>(std::popcount(masks[1]));
        blue = static_cast<uint8_t>(std::popcount(masks[2]));
    }
    // Copied before the allocation, because CreateDIBSection takes its colour table from info_. At
    // greater depths this space holds masks instead.
    if (h.biBitCount < 9) std::memcpy(info_.bmiColors, info.bmiColors, sizeof info_.bmiColors);
    return allocateBits(nullptr, h.biWidth, h.biHeight, h.biBitCount, red, green, blue);
}

template <int BitsPerPixel> void DibSection::decodeRle(const Bytes& data) {
    ZT_ASSERT(bitCount() == BitsPerPixel, "RLE data for a section of " + std::to_string(bitCount()) + " bits");
    // The rows as one index byte a pixel, so that pixels the data skips keep what they hold.
    const int32_t w = width();
    Bytes indices(static_cast<std::size_t>(int64_t(w) * rowCount_));
    auto index = [&](int32_t r, int32_t x) -> uint8_t& {
        return indices[static_cast<std::size_t>(int64_t(r) * w + x)];
    };
    // At 4 bits the even pixel is the high half of its byte: 0x3A yields 3 for x = 0 and 10 for x
    // = 1.
    for (int32_t r = 0; r < rowCount_; ++r)
        for (int32_t x = 0; x < w; ++x)
            index(r, x) =
                BitsPerPixel == 8 ? rows_[r][x] : (x % 2 == 0 ? rows_[r][x / 2] >> 4 : rows_[r][x / 2] & 0x0F);
    RleInput input(data.data(), data.size());
    expandRle(input, indices.data(), w, rowCount_, BitsPerPixel == 4, RleEdge::cutAtRow);
    for (int32_t r = 0; r < rowCount_; ++r)
        for (int32_t x = 0; x < w; ++x) {
            if (BitsPerPixel == 8) {
                rows_[r][x] = index(r, x);
                continue;
            }
            // Each write replaces one half and keeps the other, so with an odd width the unused
            // half of the last byte survives.
            uint8_t& b = rows_[r][x / 2];
            b = x % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | index(r, x) << 4)
                           : static_cast<uint8_t>((b & 0xF0) | index(r, x));
        }
}

void DibSection::decodeRle8(const Bytes& data) {
    decodeRle<8>(data);
}

void DibSection::decodeRle4(const Bytes& data) {
    decodeRle<4>(data);
}

// Depths under 32 bits are copied as they are. At 32 bits the target's present pixels are fetched,
// blended with the section by its alpha and written back.
bool DibSection::drawTo(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY) {
    if (bitCount() != 32) {
        if (memoryDC_) return BitBlt(dc, x, y, width, height, memoryDC_, sourceX, sourceY, SRCCOPY) != FALSE;
        // StretchDIBits counts a bottom-up DIB's rows from the bottom.
        int32_t ySource = this->height() > 0 ? rowCount_ - sourceY - height : sourceY;
        return StretchDIBits(dc, x, y, width, height, sourceX, ySource, width, height, bits_,
                             reinterpret_cast<const BITMAPINFO*>(&info_), DIB_RGB_COLORS, SRCCOPY) > 0;
    }
    // The blend reads rows by pointer, so the rectangle must be cut to the section first. The
    // target bound is the rectangle's own far corner, which leaves the section's size to limit
    // right and bottom.
    if (!clipCopyRects(x, y, width, height, sourceX, sourceY, {x + width, y + height}, {this->width(), rowCount_}))
        return false;
    Ref<DibSection> grabbed = DibSection::create();
    // The negative height makes the copy top-down. Its 3 bytes a pixel line up with the first
    // three of each 32-bit source pixel.
    grabbed->allocate(width, -height, 24);
    BitBlt(grabbed->memoryDC(), 0, 0, width, height, dc, x, y, SRCCOPY);
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* s = topDownRow(sourceY + i) + static_cast<intptr_t>(sourceX) * 4;
        uint8_t* d = grabbed->topDownRow(i);
        for (int32_t j = 0; j < width; ++j, s += 4, d += 3) {
            int32_t alpha = s[3];
            if (alpha == 0) continue;
            for (int c = 0; c < 3; ++c)
                d[c] = alpha == 255 ? s[c] : static_cast<uint8_t>(d[c] - ((alpha * (d[c] - s[c])) >> 8));
        }
    }
    BitBlt(dc, x, y, width, height, grabbed->memoryDC(), 0, 0, SRCCOPY);
    return true;
}

Ref<DibImage> DibSection::asImage(bool ownsDib) {
    // A section of 16 bits may be 5-5-5 or 5-6-5, and the green width tells which. Depths of 1 and
    // 4 bits have no picture format and fail in dibPixelFormat.
    PixelFormat* format = bitCount() == 16 && greenBits_ == 5 ? rgb555Format : dibPixelFormat(bitCount());
    return DibImage::create(this, ownsDib, format);
}

// Callers must reset rows_ and bits_ themselves, as both do. The DC goes first, since GDI does not
// delete a bitmap still selected into one. Handles the section does not own are merely forgotten.
void DibSection::releaseObjects() {
    if (ownsDC_) DeleteDC(memoryDC_);
    if (ownsBitmap_) DeleteObject(bitmap_);
    for (HGDIOBJ& object : attached_)
        if (object) DeleteObject(std::exchange(object, 0));
    memoryDC_ = 0;
    bitmap_ = 0;
    plainBits_.clear();
    plainBits_.shrink_to_fit();
    ownsDC_ = ownsBitmap_ = ownsBits_ = false;
}

void DibSection::teardown() {
    releaseObjects();
    rows_.clear();
    bits_ = nullptr;
    RefCountedObject::teardown();
}

// Without ownsDib no reference is taken, and the section must outlive the picture.
Ref<DibImage> DibImage::create(DibSection* dib, bool ownsDib, PixelFormat* format) {
    ZT_ASSERT(dib && format, "DibImage without a section or a format");
    // Picture row i is section row height - 1 - i: only bottom-up sections can be wrapped.
    ZT_ASSERT(dib->height() >= 0, "DibImage over a top-down section");
    ZT_ASSERT(dib->bitCount() == format->bitsPerPixel(), "DibImage of format " + format->name() +
                                                             " over a section of " + std::to_string(dib->bitCount()) +
                                                             " bits");
    int32_t h = dib->rowCount();
    std::vector<uint8_t*> rows(h);
    for (int32_t i = 0; i < h; ++i) rows[i] = dib->row(h - 1 - i);
    // setRows receives a single stride for the whole picture, so every gap must match. For 3 rows
    // with a stride of 12 the picture rows start at 24, 12 and 0, hence the negative stride.
    for (int32_t i = 1; i < h; ++i)
        ZT_ASSERT(rows[i - 1] - rows[i] == dib->stride(), "DibImage over rows that are not evenly spaced");
    auto image = Ref<DibImage>::adopt(new DibImage);
    image->setRows({dib->width(), h}, format, std::move(rows), -dib->stride());
    image->dib_ = dib;
    image->ownsDib_ = ownsDib;
    if (ownsDib) dib->addRef();
    return image;
}

void DibImage::teardown() {
    // The picture's row pointers lead into the section's memory, so they must not be used once
    // this reference is gone.
    if (ownsDib_) RefCountedObject::free(dib_);
    dib_ = nullptr;
    RowImage::teardown();
}

Ref<DibImage> createDibImage(int32_t width, int32_t height, int32_t bitCount) {
    Ref<DibSection> section = DibSection::create();
    // The palette has to be in place before the allocation hands it to GDI.
    if (bitCount == 8) section->setGreyPalette();
    // 16-bit pictures are 5-6-5, as their format says.
    if (bitCount == 16)
        section->allocateBits(nullptr, width, height, 16, 5, 6, 5);
    else
        section->allocate(width, height, bitCount);
    // The picture takes its own reference, which keeps the section alive after the local one ends.
    return section->asImage(true);
}

PixelFormat* dibPixelFormat(int32_t bitCount) {
    switch (bitCount) {
    case 8:
        return grey8Format;
    case 15:
        return rgb555Format;
    case 16:
        return rgb565Format;
    case 24:
        return bgr24Format;
    case 32:
        return bgra32Format;
    default:
        ZT_FAIL("no DIB pixel format for " + std::to_string(bitCount) + " bits per pixel");
    }
}

// Learns the screen's green width by writing one pixel to a bitmap of the screen's format and
// reading it back. The old bitmap is selected again before the clean-up, so that the probe bitmap
// can be deleted.
int32_t probeScreen565() {
    HDC screen = GetDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    SetPixel(memory, 0, 0, 0x006400);
    COLORREF back = GetPixel(memory, 0, 0);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(0, screen);
    // Green 100 comes back as 96 when only 5 bits hold it.
    return (back & 0xFFFF) < 0x6400 ? 5 : 6;
}

// Start once: a second start would save dibFactoryLink as its own predecessor, and forwarding
// would never end.
void startDibModule() {
    previousFactory = imageFactory;
    imageFactory = dibFactoryLink;
}

// Puts back the link found at the start, so modules that chained themselves in later must be
// stopped first.
void stopDibModule() {
    imageFactory = previousFactory;
}

} // namespace zt
