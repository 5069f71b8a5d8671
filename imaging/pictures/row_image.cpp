/*
 * Copies, converts and fills pictures through a table of row pointers, and builds views that share
 * the pixels of another object. A create method adopts a bare object and gives it the rows through
 * setRows; the views then record the object behind the pixels, and their teardown gives back the
 * reference if they took one. copyFrom clips, picks a converter once and goes row by row, directly
 * for row images and through readPixels for other sources. While the module runs,
 * wrappedFactoryLink sits in imageFactory and answers requests with a new Bitmap under a
 * WrappedImage.
 */
#include "imaging/pictures/row_image.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "foundation/core/assert.h"

namespace zt {

namespace {

// The factory found at module start, used as the fallback of wrappedFactoryLink and put back at
// module stop.
ImageFactory previousFactory = nullptr;

// The largest buffer a fill replicates its pixel into.
constexpr int32_t fillBufferBytes = 3072;

Ref<Image> wrappedFactoryLink(uint32_t width, uint32_t height, PixelFormat* format, const ImageClass* wantedClass,
                              Image* source, const ProgressHandler& progress) {
    // A null wantedClass accepts whatever is made here. A class that WrappedImage does not derive
    // from goes down the chain, and without an earlier factory the answer is null.
    if (wantedClass && !WrappedImage::classInfo.derivesFrom(wantedClass))
        return previousFactory ? previousFactory(width, height, format, wantedClass, source, progress) : nullptr;
    Ref<WrappedImage> image = createWrappedBitmap(requestedSide(width), requestedSide(height), format);
    // Set before the copy so that copyImage can report through it.
    image->setProgress(progress);
    if (source) image->copyImage(source);
    return image;
}

// Scales the three colour bytes by the fourth byte in place. Colour 255 with alpha 128 gives 32640
// / 255 = 128 in the divide mode and 32640 >> 8 = 127 in the shift mode.
void premultiplyRow(uint8_t* p, int32_t count, int32_t alphaMode) {
    for (int32_t i = 0; i < count; ++i, p += 4) {
        uint32_t a = p[3];
        // The shift mode would otherwise turn an opaque 255 into 254.
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(alphaMode == copyPremultiplyBy255 ? p[c] * a / 255 : (p[c] * a) >> 8);
    }
}

} // namespace

Ref<RowImage> RowImage::create(ImageSize size, PixelFormat* format, std::vector<uint8_t*> rows, int32_t rowStride) {
    auto image = Ref<RowImage>::adopt(new RowImage);
    image->setRows(size, format, std::move(rows), rowStride);
    return image;
}

// Takes over the pointers but not the pixels, so the pixel memory must last as long as the rows
// are used. The row count has to equal the height because row() and the copy loops index rows_
// without a check.
void RowImage::setRows(ImageSize size, PixelFormat* format, std::vector<uint8_t*> rows, int32_t rowStride) {
    ZT_ASSERT(size.width >= 0 && size.height >= 0, std::string(imageClass()->name) + " of negative size");
    ZT_ASSERT(rows.size() == static_cast<std::size_t>(size.height),
              std::string(imageClass()->name) + ": row count differs from the height");
    ZT_ASSERT(format, std::string(imageClass()->name) + " without a pixel format");
    setGeometry(size.width, size.height, format);
    rows_ = std::move(rows);
    rowStride_ = rowStride;
}

intptr_t RowImage::readPixels(uint8_t* buffer, intptr_t bufferHigh, intptr_t byteOffset, int32_t x, int32_t y,
                              int32_t count) {
    ZT_ASSERT(x >= 0 && x < width() && y >= 0 && y < height() && byteOffset >= 0,
              std::string(imageClass()->name) + ": pixel read outside the picture");
    intptr_t depth = bytesPerPixel();
    // bufferHigh is the last usable index, hence the + 1. With bufferHigh 9, byteOffset 0 and
    // 3-byte pixels, 10 / 3 leaves room for 3 whole pixels. A count that passes the right edge is
    // cut too, and the result is in bytes, not pixels.
    intptr_t n = std::min<intptr_t>({count, (bufferHigh - byteOffset + 1) / depth, width() - x});
    if (n < 1) return 0;
    std::memcpy(buffer + byteOffset, rows_[y] + x * depth, n * depth);
    return n * depth;
}

// Here offset counts elements rather than bytes, and the count is not cut as in readPixels: after
// checkElementRead the whole of it is copied.
void RowImage::readElements(void* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count,
                            int32_t elementSize) {
    checkElementRead(bufferHigh, offset, x, y, count, elementSize);
    std::memcpy(static_cast<uint8_t*>(buffer) + offset * elementSize, rows_[y] + static_cast<intptr_t>(x) * elementSize,
                static_cast<std::size_t>(count) * elementSize);
}

void RowImage::copyFrom(const Rect& destRect, Image* source, int32_t sourceX, int32_t sourceY, int32_t alphaMode) {
    ZT_ASSERT(alphaMode == copyPlain || alphaMode == copyPremultiplyBy255 || alphaMode == copyPremultiplyShift8,
              "invalid alpha mode " + std::to_string(alphaMode));
    int32_t x = destRect.left, y = destRect.top;
    int32_t w = destRect.right - destRect.left, h = destRect.bottom - destRect.top;
    // Cuts the rectangle against both pictures; when nothing is left, the method ends without a
    // progress report.
    if (!clipCopyRects(x, y, w, h, sourceX, sourceY, size(), source->size())) return;
    // The premultiply step works on 4-byte pixels with alpha in the fourth byte.
    if (!format()->hasAlpha() || bytesPerPixel() != 4) alphaMode = copyPlain;

    intptr_t depth = bytesPerPixel(), sourceDepth = source->bytesPerPixel();
    bool sameFormat = source->format() == format();
    PixelConverter* converter = sameFormat ? nullptr : pixelFormatConverter(format(), source->format());
    auto* rowSource = imageAs<RowImage>(source);
    // Only a source that has no row pointers and needs conversion goes through this one-row
    // buffer.
    std::vector<uint8_t> buffer(rowSource || sameFormat ? 0 : static_cast<std::size_t>(w * sourceDepth));
    for (int32_t i = 0; i < h; ++i) {
        // A stop leaves the rows copied so far in place.
        if (!reportProgress(static_cast<double>(i) / h)) return;
        uint8_t* out = rows_[y + i] + x * depth;
        if (rowSource) {
            const uint8_t* in = rowSource->row(sourceY + i) + sourceX * sourceDepth;
            // Source and destination may be the same picture, so the spans within a row may
            // overlap, which memmove allows.
            if (sameFormat)
                std::memmove(out, in, w * depth);
            else
                converter->convertPixels(out, in, w);
        } else if (sameFormat) {
            // Reads straight into the destination row. The byte offset selects pixel x, and the
            // high bound is the last byte of the span, so no more than w pixels fit.
            source->readPixels(rows_[y + i], x * depth + w * depth - 1, x * depth, sourceX, sourceY + i, w);
        } else {
            source->readPixels(buffer.data(), static_cast<intptr_t>(buffer.size()) - 1, 0, sourceX, sourceY + i, w);
            converter->convertPixels(out, buffer.data(), w);
        }
        if (alphaMode != copyPlain) premultiplyRow(out, w, alphaMode);
    }
    reportProgress(1.0);
}

bool RowImage::fillRect(const Rect& rect, Color color) {
    Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width()),
           std::min(rect.bottom, height())};
    if (r.isEmpty()) return false;
    int32_t depth = bytesPerPixel();
    // At least one whole pixel must fit, even one larger than fillBufferBytes.
    std::vector<uint8_t> buffer(std::max(fillBufferBytes, depth));
    uint8_t pixel[4];
    std::memcpy(pixel, &color, 4);
    // The colour is converted once; the rest of the fill only copies bytes.
    pixelFormatConverter(format(), bgra32Format)->convertPixels(buffer.data(), pixel, 1);
    int32_t w = r.width();
    int32_t maxCopies = std::max(1, fillBufferBytes / depth);
    int32_t copies = 1;
    // Doubles the run of finished pixels until it covers the width or the buffer is full. For
    // 4-byte pixels and a width of 1000, maxCopies is 768, and copies goes 1, 2, 4 and on to 512,
    // then 768. Each row then takes a block of 768 pixels and one of 232.
    while (copies < w && copies < maxCopies) {
        int32_t grown = std::min({2 * copies, w, maxCopies});
        std::memcpy(buffer.data() + static_cast<std::size_t>(copies) * depth, buffer.data(),
                    static_cast<std::size_t>(grown - copies) * depth);
        copies = grown;
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; x += copies) {
            int32_t n = std::min(copies, r.right - x);
            std::memcpy(rows_[y] + static_cast<intptr_t>(x) * depth, buffer.data(),
                        static_cast<std::size_t>(n) * depth);
        }
    }
    return reportProgress(1.0);
}

Ref<BorrowedRowImage> BorrowedRowImage::create(ImageSize size, PixelFormat* format, std::vector<uint8_t*> rows,
                                               int32_t rowStride, RefCountedObject* parent, bool ownsParent) {
    auto image = Ref<BorrowedRowImage>::adopt(new BorrowedRowImage);
    image->setRows(size, format, std::move(rows), rowStride);
    image->setParent(parent, ownsParent);
    return image;
}

// ownsParent_ is set only with a non-null parent, so teardown can go by the flag alone. Without
// ownership the caller must keep the parent alive while the rows are in use.
void BorrowedRowImage::setParent(RefCountedObject* parent, bool ownsParent) {
    parent_ = parent;
    ownsParent_ = ownsParent && parent;
    if (ownsParent_) RefCountedObject::addRef(parent);
}

void BorrowedRowImage::teardown() {
    if (ownsParent_) RefCountedObject::free(parent_);
    parent_ = nullptr;
    RowImage::teardown();
}

// No pixels are copied, so writing to the region changes the source. Each row pointer is the
// source's own, moved right by the left edge: 10 pixels of 4 bytes skip 40 bytes. The stride
// carries over because the distance between rows stays the same.
Ref<ImageRegion> ImageRegion::create(const Rect& rect, RowImage* source, bool ownsSource) {
    Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, source->width()),
           std::min(rect.bottom, source->height())};
    ZT_ASSERT(!r.isEmpty(), std::string(classInfo.name) + " of an empty rectangle");
    std::vector<uint8_t*> rows(r.height());
    intptr_t skip = static_cast<intptr_t>(r.left) * source->bytesPerPixel();
    for (int32_t i = 0; i < r.height(); ++i) rows[i] = source->row(r.top + i) + skip;
    auto region = Ref<ImageRegion>::adopt(new ImageRegion);
    region->setRows({r.width(), r.height()}, source->format(), std::move(rows), source->rowStride());
    region->setParent(source, ownsSource);
    return region;
}

// Copies the bitmap's table of row pointers, not its pixels. The stride is passed as 0, so users
// have to go through the row pointers.
Ref<WrappedImage> WrappedImage::create(Bitmap* source, bool ownsSource) {
    ZT_ASSERT(source && source->width() >= 1 && source->height() >= 1,
              std::string(classInfo.name) + " without a source of at least one pixel");
    std::vector<uint8_t*> rows(source->rows(), source->rows() + source->height());
    auto image = Ref<WrappedImage>::adopt(new WrappedImage);
    image->setRows(source->size(), source->format(), std::move(rows), 0);
    image->source_ = source;
    image->ownsSource_ = ownsSource;
    if (ownsSource) source->addRef();
    return image;
}

void WrappedImage::teardown() {
    if (ownsSource_) RefCountedObject::free(source_);
    source_ = nullptr;
    RowImage::teardown();
}

Ref<WrappedImage> createWrappedBitmap(int32_t width, int32_t height, PixelFormat* format) {
    Ref<Bitmap> bitmap = Bitmap::create(width, height, format);
    // The wrapper must own the bitmap: the local reference ends on return, and the wrapper's
    // reference then keeps the pixels alive.
    return WrappedImage::create(bitmap.get(), true);
}

Ref<RowImage> createRowImage(int32_t width, int32_t height, PixelFormat* format) {
    if (!imageFactory) return nullptr;
    Ref<Image> image = imageFactory(static_cast<uint32_t>(width), static_cast<uint32_t>(height), format,
                                    &RowImage::classInfo, nullptr, ProgressHandler{});
    if (!image) return nullptr;
    // The static_cast below checks nothing itself, so the class is tested first. The result holds
    // a reference of its own, as the local one is released on return.
    if (!image->isKindOf(&RowImage::classInfo)) throw std::bad_cast();
    return Ref<RowImage>::share(static_cast<RowImage*>(image.get()));
}

Ref<RowImage> createRowImageOfSize(ImageSize size, PixelFormat* format) {
    return createRowImage(size.width, size.height, format);
}

int32_t imageBytesPerPixel(const Image* picture) {
    return picture->bytesPerPixel();
}

// Must not run twice without a stop in between: previousFactory would become wrappedFactoryLink
// itself, and a request it does not serve would recurse without end.
void startRowImageModule() {
    previousFactory = imageFactory;
    imageFactory = wrappedFactoryLink;
}

// Modules that hooked themselves into imageFactory later have to stop first, or this assignment
// drops their link.
void stopRowImageModule() {
    imageFactory = previousFactory;
}

} // namespace zt
