#pragma once
// Bitmap: the picture that owns its pixels, one separate zero-filled allocation per row, row 0 at
// the top. fillBitmapRect paints a rectangle of one with a colour.
#include <memory>
#include <vector>

#include "drawing/color/color.h"
#include "imaging/pictures/image.h"

namespace zt {

class Bitmap : public Image {
public:
    static constexpr ImageClass classInfo{"Bitmap", &Image::classInfo};
    const ImageClass* imageClass() const override { return &classInfo; }

    // A zero-filled picture; sizes below 1 and a missing format are assertions, a size over the
    // picture cap raises PictureSizeError before anything is allocated.
    static Ref<Bitmap> create(int32_t width, int32_t height, PixelFormat* format);
    // The same picture with its rows' pixel bytes left as the allocator gives them (the padding
    // after each row's last pixel is zero), for a decoder that writes every pixel byte itself
    // before anyone reads the picture: it spares a pass over the whole picture.
    static Ref<Bitmap> createForOverwrite(int32_t width, int32_t height, PixelFormat* format);

    // Row y: width pixels, or width x bytesPerPixel bytes for formats wider than 4 bytes.
    uint8_t* row(int32_t y) const { return rows_[y]; }
    uint16_t* row16(int32_t y) const { return reinterpret_cast<uint16_t*>(rows_[y]); }
    Pixel24* row24(int32_t y) const { return reinterpret_cast<Pixel24*>(rows_[y]); }
    uint32_t* row32(int32_t y) const { return reinterpret_cast<uint32_t*>(rows_[y]); }
    uint8_t* const* rows() const { return rows_.data(); }

    intptr_t readPixels(uint8_t* buffer, intptr_t bufferHigh, intptr_t byteOffset, int32_t x, int32_t y,
                        int32_t count) override;
    void readElements(void* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count,
                      int32_t elementSize) override;

    // Fills destRect of this bitmap from source, sourceX/sourceY landing on its top-left corner.
    virtual void copyFrom(const Rect& destRect, Image* source, int32_t sourceX, int32_t sourceY);
    void copyImage(Image* source) { copyFrom({0, 0, width(), height()}, source, 0, 0); }

protected:
    Bitmap() = default;

private:
    static Ref<Bitmap> allocate(int32_t width, int32_t height, PixelFormat* format, bool zeroed);

    std::vector<std::unique_ptr<uint64_t[]>> storage_;
    std::vector<uint8_t*> rows_;
};

// Fills rect (cut to the bitmap) with color at the bitmap's depth, without blending.
void fillBitmapRect(Bitmap* bitmap, const Rect& rect, Color color);

void startBitmapModule();
void stopBitmapModule();

} // namespace zt
