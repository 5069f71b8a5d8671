/*
 * Builds pictures whose rows are separate allocations, copies pixels in and out of them and paints
 * rectangles. Both create functions go through allocate, which checks the size first and then
 * fills storage_, the owner of the memory, and rows_, the byte pointers the other methods use.
 * copyFrom pulls from another picture row by row, directly or through a pixel converter. While the
 * module is started, general picture requests arrive through bitmapFactoryLink.
 */
#include "imaging/pictures/bitmap.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/assert.h"
#include "imaging/pictures/picture_limits.h"

namespace zt {

namespace {

ImageFactory previousFactory = nullptr;

// Ends the factory chain: a request it cannot serve gets null and is not handed to
// previousFactory. A link that forwards, and should see requests before this one, has to be
// installed after it.
Ref<Image> bitmapFactoryLink(uint32_t width, uint32_t height, PixelFormat* format, const ImageClass* wantedClass,
                             Image* source, const ProgressHandler& progress) {
    if (!wantedClass || !Bitmap::classInfo.derivesFrom(wantedClass)) return nullptr;
    Ref<Bitmap> bitmap = Bitmap::create(requestedSide(width), requestedSide(height), format);
    bitmap->setProgress(progress);
    if (source) bitmap->copyImage(source);
    return bitmap;
}

// T must be as wide as one pixel, and r must already lie inside the bitmap; right and bottom are
// exclusive.
template <typename T> void fillRows(Bitmap* bitmap, const Rect& r, T value) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<T*>(bitmap->row(y));
        std::fill(row + r.left, row + r.right, value);
    }
}

} // namespace

Ref<Bitmap> Bitmap::create(int32_t width, int32_t height, PixelFormat* format) {
    return allocate(width, height, format, true);
}

Ref<Bitmap> Bitmap::createForOverwrite(int32_t width, int32_t height, PixelFormat* format) {
    return allocate(width, height, format, false);
}

Ref<Bitmap> Bitmap::allocate(int32_t width, int32_t height, PixelFormat* format, bool zeroed) {
    ZT_ASSERT(width >= 1 && height >= 1, "Bitmap of size " + std::to_string(width) + " x " + std::to_string(height));
    ZT_ASSERT(format, "Bitmap without a pixel format");
    checkPictureSize(width, height);
    auto bitmap = Ref<Bitmap>::adopt(new Bitmap);
    bitmap->setGeometry(width, height, format);
    std::size_t rowBytes = static_cast<std::size_t>(width) * format->bytesPerPixel();
    // Rows are whole 8-byte words: 3 pixels of 3 bytes take 9 bytes, hence 2 words.
    std::size_t words = (rowBytes + 7) / 8;
    // With the room reserved, emplace_back cannot reallocate and throw while row is still a bare
    // pointer.
    bitmap->storage_.reserve(height);
    bitmap->rows_.reserve(height);
    for (int32_t y = 0; y < height; ++y) {
        uint64_t* row = zeroed ? new uint64_t[words]() : new uint64_t[words];
        // The padding is under 8 bytes and so lies in the last word. Clearing it may also clear
        // the last pixels, which the decoder writes later anyway.
        if (!zeroed) row[words - 1] = 0;
        bitmap->storage_.emplace_back(row);
        bitmap->rows_.push_back(reinterpret_cast<uint8_t*>(row));
    }
    return bitmap;
}

intptr_t Bitmap::readPixels(uint8_t* buffer, intptr_t bufferHigh, intptr_t byteOffset, int32_t x, int32_t y,
                            int32_t count) {
    ZT_ASSERT(x >= 0 && x < width() && y >= 0 && y < height() && byteOffset >= 0,
              std::string(imageClass()->name) + ": pixel read outside the picture");
    // A run past the right edge is cut: 10 pixels asked at x = 95 of a width of 100 give 5. The
    // result tells the caller how many bytes were written.
    count = std::min(count, width() - x);
    if (count < 1) return 0;
    intptr_t bytes = static_cast<intptr_t>(count) * bytesPerPixel();
    // bufferHigh is the last valid index, not the length, hence the + 1.
    ZT_ASSERT(bufferHigh - byteOffset + 1 >= bytes, std::string(imageClass()->name) + ": pixel buffer too short");
    std::memcpy(buffer + byteOffset, rows_[y] + static_cast<intptr_t>(x) * bytesPerPixel(), bytes);
    return bytes;
}

// Here offset counts elements, whereas readPixels takes a byte offset.
void Bitmap::readElements(void* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count,
                          int32_t elementSize) {
    checkElementRead(bufferHigh, offset, x, y, count, elementSize);
    std::memcpy(static_cast<uint8_t*>(buffer) + offset * elementSize, rows_[y] + static_cast<intptr_t>(x) * elementSize,
                static_cast<std::size_t>(count) * elementSize);
}

void Bitmap::copyFrom(const Rect& destRect, Image* source, int32_t sourceX, int32_t sourceY) {
    int32_t x = destRect.left, y = destRect.top;
    int32_t w = destRect.right - destRect.left, h = destRect.bottom - destRect.top;
    if (!clipCopyRects(x, y, w, h, sourceX, sourceY, size(), source->size())) return;
    int32_t depth = bytesPerPixel();
    // Equal formats of up to 4 bytes need no scratch row: source writes straight into the target
    // row, with x as the element offset and x + w - 1 as the last index it may touch.
    if (source->format() == format() && depth <= 4) {
        for (int32_t i = 0; i < h; ++i)
            source->readElements(rows_[y + i], static_cast<intptr_t>(x) + w - 1, x, sourceX, sourceY + i, w, depth);
        return;
    }
    int32_t sourceDepth = source->bytesPerPixel();
    std::vector<uint8_t> buffer(static_cast<std::size_t>(w) * sourceDepth);
    PixelConverter* converter = pixelFormatConverter(format(), source->format());
    for (int32_t i = 0; i < h; ++i) {
        source->readPixels(buffer.data(), static_cast<intptr_t>(buffer.size()) - 1, 0, sourceX, sourceY + i, w);
        converter->convertRow(rows_[y + i], x, buffer.data(), w);
    }
}

void fillBitmapRect(Bitmap* bitmap, const Rect& rect, Color color) {
    Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, bitmap->width()),
           std::min(rect.bottom, bitmap->height())};
    if (r.isEmpty()) return;
    uint32_t red = color >> 16 & 0xFF, green = color >> 8 & 0xFF, blue = color & 0xFF;
    switch (bitmap->bytesPerPixel()) {
    case 1:
        // A plain average without weights: pure red, 255, becomes 85.
        fillRows<uint8_t>(bitmap, r, static_cast<uint8_t>((red + green + blue) / 3));
        break;
    case 2:
        // Red 255, green 128, blue 0 packs to 0xFC00 in 5-6-5 and to 0x7E00 in the 5-5-5 branch
        // below.
        if (bitmap->format() == rgb565Format)
            fillRows<uint16_t>(bitmap, r, static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3));
        else
            fillRows<uint16_t>(bitmap, r, static_cast<uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | blue >> 3));
        break;
    case 3:
        fillRows<Pixel24>(
            bitmap, r, Pixel24{{static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red)}});
        break;
    case 4:
        // The top byte of color is stored as it comes, so the caller chooses the alpha.
        fillRows<uint32_t>(bitmap, r, color);
        break;
    default:
        break;
    }
}

// Start once, and stop in the reverse order of other factory modules: the stop puts back whatever
// link was current at the start.
void startBitmapModule() {
    previousFactory = imageFactory;
    imageFactory = bitmapFactoryLink;
}

void stopBitmapModule() {
    imageFactory = previousFactory;
}

} // namespace zt
