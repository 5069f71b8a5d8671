// The clipboard's pictures: device-independent bitmaps (CF_DIB) to and from DIB sections, and
// pictures through them. A DIB block is a 40-byte header, a header part after it sized by the
// bit count and compression (the palette, or the three channel masks of bit fields), then the
// pixels; the process's own blocks are all laid out so. A block is read only as far as it goes,
// and a section never takes more than its own pixel buffer holds.
#include <algorithm>
#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "host/gdi/gdi.h"
#include "host/winsys/clipboard.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/loading/image_loader.h"
#include "imaging/loading/image_source.h"
#include "imaging/pictures/dib_section.h"
#include "imaging/pictures/picture_limits.h"
#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/locked_block.h"
#include "platform/platform_texts.h"

namespace zt {

using namespace host;

namespace {

constexpr std::size_t headerBytes = sizeof(BITMAPINFOHEADER);
constexpr std::size_t maskBytes = 3 * sizeof(uint32_t);

// The header and what follows it before the pixels.
std::size_t headerPartSize(int32_t bitCount, DWORD compression) {
    if (bitCount <= 8) return headerBytes + sizeof(RGBQUAD) * (std::size_t(1) << bitCount);
    if ((bitCount == 16 || bitCount == 32) && compression == BI_BITFIELDS) return headerBytes + maskBytes;
    return headerBytes;
}

// The layouts a section can be made of and filled from: plain pixels of every depth, bit fields
// of 16 and 32 bits, and each run-length coding of its own depth.
bool readableLayout(const BITMAPINFOHEADER& h) {
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    switch (h.biCompression) {
    case BI_RGB:
        return true;
    case BI_BITFIELDS:
        return h.biBitCount == 16 || h.biBitCount == 32;
    case BI_RLE8:
        return h.biBitCount == 8;
    case BI_RLE4:
        return h.biBitCount == 4;
    default:
        return false;
    }
}

bool greyPalette(DibSection* section) {
    const RGBQUAD* colours = section->colorTable();
    for (int32_t i = 0; i < 256; ++i)
        if (colours[i].rgbRed != i || colours[i].rgbGreen != i || colours[i].rgbBlue != i) return false;
    return true;
}

// Whether the section's own layout is that of a picture format: otherwise its pixels are copied
// into a 24-bit picture through GDI, which knows palettes and channel masks.
bool wrappable(DibSection* section) {
    switch (section->bitCount()) {
    case 8:
        return greyPalette(section);
    case 16:
        return section->redBits() == 5 && section->blueBits() == 5 &&
               (section->greenBits() == 5 || section->greenBits() == 6);
    case 24:
        return true;
    case 32:
        return section->redBits() == 8 && section->greenBits() == 8 && section->blueBits() == 8;
    default:
        return false;
    }
}

Ref<DibImage> pictureOf(DibSection* section) {
    if (wrappable(section)) return section->asImage(true);
    Ref<DibImage> picture = createDibImage(section->width(), section->height(), 24);
    BitBlt(picture->dib()->memoryDC(), 0, 0, section->width(), section->height(), section->memoryDC(), 0, 0, SRCCOPY);
    return picture;
}

// The format a picture goes to the clipboard in: its own when a section has it, else 24 or
// 32 bits by whether it has alpha.
PixelFormat* clipboardFormatOf(PixelFormat* format) {
    if (format == grey8Format || format == rgb565Format || format == bgr24Format || format == bgra32Format)
        return format;
    return format && format->hasAlpha() ? bgra32Format : bgr24Format;
}

} // namespace

void Clipboard::setDib(DibSection* section) {
    ZT_ASSERT(section, "no section for the clipboard");
    ClipboardScope scope(*this);
    if (!scope) return;
    if (!emptied_) {
        clear();
        emptied_ = true;
    }
    const BITMAPINFO256& info = section->info();
    const std::size_t header = headerPartSize(info.bmiHeader.biBitCount, info.bmiHeader.biCompression);
    const std::size_t image = section->bits() ? info.bmiHeader.biSizeImage : 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, header + image);
    bool filled = false;
    if (block) {
        LockedBlock data(block);
        if (data) {
            std::memcpy(data.data(), &info, header);
            if (image > 0) std::memcpy(data.data() + header, section->bits(), image);
            filled = true;
        }
    }
    if (!filled) {
        logText(clipboardTexts.logNoBlock);
        if (block) GlobalFree(block);
        return;
    }
    if (!SetClipboardData(CF_DIB, block)) GlobalFree(block);
}

void Clipboard::readDib(DibSection* section) {
    ZT_ASSERT(section, "no section for the clipboard's picture");
    ClipboardScope scope(*this);
    if (!scope) return;
    HGLOBAL block = GetClipboardData(CF_DIB);
    if (!block) return;
    LockedBlock data(block);
    if (!data) {
        logText(clipboardTexts.logBlockNotLocked);
        return;
    }
    const uint8_t* bytes = data.data();
    const std::size_t size = data.size();
    if (size < headerBytes) return;
    BITMAPINFO256 info{};
    std::memcpy(&info.bmiHeader, bytes, headerBytes);
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (!readableLayout(h) || !pictureSizeAllowed(h.biWidth, rows)) return;

    // The palette or masks, as far as the block holds them; the colour count is not trusted.
    const std::size_t header = headerPartSize(h.biBitCount, h.biCompression);
    std::memcpy(info.bmiColors, bytes + headerBytes, std::min(header, size) - headerBytes);
    if (!section->allocateWithInfo(info) || header >= size) return;

    const uint8_t* pixels = bytes + header;
    const std::size_t available = size - header;
    const std::size_t stated = h.biSizeImage;
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        Bytes body(pixels, pixels + (stated > 0 ? std::min(stated, available) : available));
        if (h.biCompression == BI_RLE8)
            section->decodeRle8(body);
        else
            section->decodeRle4(body);
        return;
    }
    const std::size_t buffer = static_cast<std::size_t>(section->stride()) * section->rowCount();
    std::memcpy(section->bits(), pixels, std::min({stated > 0 ? stated : buffer, available, buffer}));
}

Ref<ImageHandle> Clipboard::image() {
    Ref<DibSection> section = DibSection::create();
    readDib(section.get());
    if (section->width() <= 0 || section->height() <= 0) return nullptr;
    ZT_ASSERT(handleFromImage, "no picture handles: the picture operations are not started");
    Ref<DibImage> picture = pictureOf(section.get());
    return handleFromImage(picture.get(), true, String());
}

void Clipboard::setImage(ImageHandle* image) {
    if (!image) return;
    Image* full = image->bitmap();
    auto* dib = imageAs<DibImage>(full);
    if (!dib && full)
        dib = imageAs<DibImage>(image->source()->level(0, clipboardFormatOf(full->format()), &DibImage::classInfo));
    if (!dib || dib->width() < 1 || dib->height() < 1) return;
    setDib(dib->dib());
    lastImageName_ = image->info().name;
}

} // namespace zt
