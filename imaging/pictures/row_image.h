#pragma once
// RowImage: a picture described by one pointer per row, over pixels that belong to somebody else
// (a Bitmap, a DIB section, a decoder's buffer, the parent of a region). Most picture operations
// work on these. The views built on it: BorrowedRowImage, ImageRegion and WrappedImage.
#include <vector>

#include "drawing/color/color.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/image.h"

namespace zt {

// Alpha modes of RowImage::copyFrom.
constexpr int32_t copyPlain = 0;
constexpr int32_t copyPremultiplyBy255 = 255;
constexpr int32_t copyPremultiplyShift8 = 256;

class RowImage : public Image {
public:
    static constexpr ImageClass classInfo{"RowImage", &Image::classInfo};
    const ImageClass* imageClass() const override { return &classInfo; }

    // rows must hold exactly size.height row starts, row 0 the top row. rowStride is the byte
    // distance between consecutive rows when they are evenly spaced (negative bottom-up), else 0.
    static Ref<RowImage> create(ImageSize size, PixelFormat* format, std::vector<uint8_t*> rows, int32_t rowStride);
    void setRows(ImageSize size, PixelFormat* format, std::vector<uint8_t*> rows, int32_t rowStride);

    uint8_t* row(int32_t y) const { return rows_[y]; }
    uint16_t* row16(int32_t y) const { return reinterpret_cast<uint16_t*>(rows_[y]); }
    Pixel24* row24(int32_t y) const { return reinterpret_cast<Pixel24*>(rows_[y]); }
    uint32_t* row32(int32_t y) const { return reinterpret_cast<uint32_t*>(rows_[y]); }
    uint8_t* const* rows() const { return rows_.data(); }
    int32_t rowStride() const { return rowStride_; }

    intptr_t readPixels(uint8_t* buffer, intptr_t bufferHigh, intptr_t byteOffset, int32_t x, int32_t y,
                        int32_t count) override;
    void readElements(void* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count,
                      int32_t elementSize) override;

    // Fills destRect from source, (sourceX, sourceY) landing on its top-left corner, converting
    // formats and premultiplying by alphaMode (copyPlain, copyPremultiplyBy255,
    // copyPremultiplyShift8). Reports progress before each row and stops when told.
    virtual void copyFrom(const Rect& destRect, Image* source, int32_t sourceX, int32_t sourceY, int32_t alphaMode);
    void copyImage(Image* source) { copyFrom({0, 0, width(), height()}, source, 0, 0, copyPlain); }
    // Fills rect (cut to the picture) with color taken as a bgra32 pixel; false when nothing is
    // left, else the answer of the end progress report.
    bool fillRect(const Rect& rect, Color color);

protected:
    RowImage() = default;

private:
    std::vector<uint8_t*> rows_;
    int32_t rowStride_ = 0;
};

// Rows that belong to a parent object, which the picture keeps alive when it owns it.
class BorrowedRowImage : public RowImage {
public:
    static constexpr ImageClass classInfo{"BorrowedRowImage", &RowImage::classInfo};
    const ImageClass* imageClass() const override { return &classInfo; }

    static Ref<BorrowedRowImage> create(ImageSize size, PixelFormat* format, std::vector<uint8_t*> rows,
                                        int32_t rowStride, RefCountedObject* parent, bool ownsParent);
    RefCountedObject* parent() const { return parent_; }

protected:
    BorrowedRowImage() = default;
    // Takes a reference of its own on the parent when ownsParent.
    void setParent(RefCountedObject* parent, bool ownsParent);
    void teardown() override;

private:
    RefCountedObject* parent_ = nullptr;
    bool ownsParent_ = false;
};

// A view of a rectangle of another row image.
class ImageRegion : public BorrowedRowImage {
public:
    static constexpr ImageClass classInfo{"ImageRegion", &BorrowedRowImage::classInfo};
    const ImageClass* imageClass() const override { return &classInfo; }

    // rect is cut to the source; an empty result is an assertion.
    static Ref<ImageRegion> create(const Rect& rect, RowImage* source, bool ownsSource);
};

// A row image over all rows of a Bitmap, which it keeps alive when it owns it.
class WrappedImage : public RowImage {
public:
    static constexpr ImageClass classInfo{"WrappedImage", &RowImage::classInfo};
    const ImageClass* imageClass() const override { return &classInfo; }

    static Ref<WrappedImage> create(Bitmap* source, bool ownsSource);
    Bitmap* source() const { return source_; }

protected:
    void teardown() override;

private:
    WrappedImage() = default;
    Bitmap* source_ = nullptr;
    bool ownsSource_ = false;
};

Ref<WrappedImage> createWrappedBitmap(int32_t width, int32_t height, PixelFormat* format);
// A row image made through imageFactory; a factory answer of another class is a type error.
Ref<RowImage> createRowImage(int32_t width, int32_t height, PixelFormat* format);
Ref<RowImage> createRowImageOfSize(ImageSize size, PixelFormat* format);
int32_t imageBytesPerPixel(const Image* picture);

void startRowImageModule();
void stopRowImageModule();

} // namespace zt
