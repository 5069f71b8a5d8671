#pragma once
// Drawing surfaces over plain pictures for the surface and painter tests, and small pictures to
// draw on them.
#include <cstdint>
#include <vector>

#include "drawing/surfaces/drawing_surface.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/row_image.h"
#include "tests/imaging/picture_fixtures.h"

namespace zt::test {

// A software surface whose back buffer is a picture in a format the test chooses (bgr24 unless
// told), or none when told so.
class PictureSurface : public DrawingSurface {
public:
    static Ref<PictureSurface> create(int32_t width, int32_t height, PixelFormat* format = bgr24Format) {
        auto surface = Ref<PictureSurface>::adopt(new PictureSurface(format));
        surface->resize(nullptr, {0, 0, width, height});
        return surface;
    }
    PixelFormat* bufferFormat;
    bool makesNothing = false;

protected:
    explicit PictureSurface(PixelFormat* format)
        : bufferFormat(format) {}
    Ref<RowImage> createBackBuffer(int32_t width, int32_t height) override {
        if (makesNothing) return nullptr;
        return createWrappedBitmap(width, height, bufferFormat);
    }
};

// The pixel at (x, y) of a 24-bit back buffer.
inline Pixel24 pixelAt(const DrawingSurface& surface, int32_t x, int32_t y) {
    return surface.backBuffer()->row24(y)[x];
}

// A handle over a picture of one colour (bytes in the format's memory order).
inline Ref<ImageHandle> solidPicture(PixelFormat* format, int32_t width, int32_t height, const Bytes& pixel) {
    Bytes bytes;
    for (int32_t i = 0; i < width * height; ++i) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    Ref<Bitmap> bitmap = bitmapOf(format, width, height, bytes);
    return makeHandleFromImage(bitmap.get(), true, u"solid");
}

inline Ref<ImageHandle> pictureOf(PixelFormat* format, int32_t width, int32_t height, const Bytes& bytes) {
    Ref<Bitmap> bitmap = bitmapOf(format, width, height, bytes);
    return makeHandleFromImage(bitmap.get(), true, u"picture");
}

} // namespace zt::test
