#pragma once
// Image: a rectangle of pixels of one PixelFormat, the picture every part of the program holds
// in memory; the copy-clipping rule every copy shares; and imageFactory, the hook through which
// new pictures of a size, format and class are made.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

// Reports a growing fraction 0..1 of a long operation; the operation stops at once when the
// callback answers false. A null callback means go on.
struct ProgressHandler {
    bool (*callback)(void* context, double fraction) = nullptr;
    void* context = nullptr;
};

struct ImageSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Names a picture class for the factory and for class tests: each class of picture has one,
// linked to the one of its base class.
struct ImageClass {
    const char* name;
    const ImageClass* parent;
    // True when this class is other or derives from it.
    bool derivesFrom(const ImageClass* other) const;
};

// One pixel of a 3-byte format, in memory order.
struct Pixel24 {
    uint8_t bytes[3];
    bool operator==(const Pixel24&) const = default;
};

class Image : public RefCountedObject {
public:
    static constexpr ImageClass classInfo{"Image", nullptr};
    virtual const ImageClass* imageClass() const { return &classInfo; }
    bool isKindOf(const ImageClass* imageClass) const { return this->imageClass()->derivesFrom(imageClass); }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    ImageSize size() const { return {width_, height_}; }
    PixelFormat* format() const { return format_; }
    int32_t bytesPerPixel() const { return format_->bytesPerPixel(); }
    const ProgressHandler& progress() const { return progress_; }
    void setProgress(const ProgressHandler& progress) { progress_ = progress; }

    // A copy in the picture's own format and class, carrying the picture's progress handler.
    virtual Ref<Image> clone();

    // Copies up to count pixels of row y from column x into buffer[byteOffset..bufferHigh] and
    // returns the number of bytes written.
    virtual intptr_t readPixels(uint8_t* buffer, intptr_t bufferHigh, intptr_t byteOffset, int32_t x, int32_t y,
                                int32_t count) = 0;
    // Typed readers: exactly count pixels into elements buffer[offset..]; bufferHigh and offset count
    // elements. Only for formats of 1, 2, 3 and 4 bytes per pixel respectively.
    void readPixels8(uint8_t* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count) {
        readElements(buffer, bufferHigh, offset, x, y, count, 1);
    }
    void readPixels16(uint16_t* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count) {
        readElements(buffer, bufferHigh, offset, x, y, count, 2);
    }
    void readPixels24(Pixel24* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count) {
        readElements(buffer, bufferHigh, offset, x, y, count, 3);
    }
    void readPixels32(uint32_t* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count) {
        readElements(buffer, bufferHigh, offset, x, y, count, 4);
    }

    // The callback's answer for fraction; true without a callback.
    bool reportProgress(double fraction);
    // True when format is null or the picture's, and imageClass is null or one the picture is of.
    bool matches(PixelFormat* format, const ImageClass* imageClass) const;

    // The typed readers in one: elementSize is the bytes per pixel they serve.
    virtual void readElements(void* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count,
                              int32_t elementSize) = 0;

protected:
    // Asserts what every typed reader asserts.
    void checkElementRead(intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count,
                          int32_t elementSize) const;
    void setGeometry(int32_t width, int32_t height, PixelFormat* format) {
        width_ = width;
        height_ = height;
        format_ = format;
    }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    PixelFormat* format_ = nullptr;
    ProgressHandler progress_;
};

// The picture as T when it is one, else null.
template <typename T> T* imageAs(Image* image) {
    return image && image->isKindOf(&T::classInfo) ? static_cast<T*>(image) : nullptr;
}

// Clips a copy of a w x h rectangle at (destX, destY) from source point (sourceX, sourceY) against
// both pictures' sizes; whatever is cut on one side moves the other by the same amount. False
// when nothing is left.
bool clipCopyRects(int32_t& destX, int32_t& destY, int32_t& width, int32_t& height, int32_t& sourceX, int32_t& sourceY,
                   ImageSize destSize, ImageSize sourceSize);

// A new picture of the source's size in format (null: the source's) and of imageClass (null:
// any), holding the source's pixels; progress without a callback means the source's handler.
// Null when no link of the factory answers.
Ref<Image> convertImage(Image* source, PixelFormat* format, const ImageClass* imageClass,
                        const ProgressHandler& progress = {});

// Makes a picture of a size, format and class; source, when given, is copied into it and
// progress is stored in it. Null when no link answers. Links chain in front of each other.
using ImageFactory = Ref<Image> (*)(uint32_t width, uint32_t height, PixelFormat* format, const ImageClass* wantedClass,
                                    Image* source, const ProgressHandler& progress);
extern ImageFactory imageFactory;

// A side the factory was asked for, as the signed size pictures keep; sides beyond the signed
// range stay beyond the picture cap.
constexpr int32_t requestedSide(uint32_t side) {
    return side > INT32_MAX ? INT32_MAX : static_cast<int32_t>(side);
}

} // namespace zt
