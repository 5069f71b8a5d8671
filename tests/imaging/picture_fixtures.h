#pragma once
// Small pictures for the imaging tests, built from bytes given row by row.
#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/core/types.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/row_image.h"

namespace zt::test {

// A Bitmap of width x height pixels whose rows are filled from bytes in order.
inline Ref<Bitmap> bitmapOf(PixelFormat* format, int32_t width, int32_t height, const Bytes& bytes) {
    Ref<Bitmap> bitmap = Bitmap::create(width, height, format);
    std::size_t rowBytes = static_cast<std::size_t>(width) * format->bytesPerPixel();
    for (int32_t y = 0; y < height; ++y) std::memcpy(bitmap->row(y), bytes.data() + y * rowBytes, rowBytes);
    return bitmap;
}

inline Ref<WrappedImage> rowImageOf(PixelFormat* format, int32_t width, int32_t height, const Bytes& bytes) {
    return WrappedImage::create(bitmapOf(format, width, height, bytes).get(), true);
}

// count bytes of a fixed pseudo-random sequence chosen by seed.
inline Bytes noiseBytes(std::size_t count, uint32_t seed) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// All pixel bytes of a picture, rows in order.
inline Bytes pictureBytes(Image* image) {
    Bytes out(static_cast<std::size_t>(image->width()) * image->height() * image->bytesPerPixel());
    intptr_t at = 0;
    for (int32_t y = 0; y < image->height(); ++y)
        at += image->readPixels(out.data(), static_cast<intptr_t>(out.size()) - 1, at, 0, y, image->width());
    return out;
}

} // namespace zt::test
