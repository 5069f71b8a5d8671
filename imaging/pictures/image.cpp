/*
 * Holds the parts of a picture that do not depend on its class: class tests along the parent
 * links, the checks behind the typed readers, the clipping of copies, and conversion. convertImage
 * takes the source's format and progress handler where the caller gives none, then leaves the work
 * to imageFactory; without a factory it gives null. The default clone goes the same way.
 */
#include "imaging/pictures/image.h"

#include <algorithm>

#include "foundation/core/assert.h"

namespace zt {

ImageFactory imageFactory = nullptr;

bool ImageClass::derivesFrom(const ImageClass* other) const {
    for (const ImageClass* c = this; c; c = c->parent)
        if (c == other) return true;
    return false;
}

Ref<Image> Image::clone() {
    return convertImage(this, format_, imageClass());
}

bool Image::reportProgress(double fraction) {
    return !progress_.callback || progress_.callback(progress_.context, fraction);
}

bool Image::matches(PixelFormat* format, const ImageClass* imageClass) const {
    return (!format || format == format_) && (!imageClass || isKindOf(imageClass));
}

void Image::checkElementRead(intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count,
                             int32_t elementSize) const {
    ZT_ASSERT(bytesPerPixel() == elementSize, std::string(imageClass()->name) + ": typed reader of " +
                                                  std::to_string(elementSize) + " bytes on another depth");
    ZT_ASSERT(x >= 0 && y >= 0 && count >= 0 && int64_t(x) + count <= width_ && y < height_,
              std::string(imageClass()->name) + ": pixel read outside the picture");
    // bufferHigh is the last valid index, not a length: with bufferHigh 9 and offset 4, at most 6
    // elements fit.
    ZT_ASSERT(offset >= 0 && offset + count <= bufferHigh + 1,
              std::string(imageClass()->name) + ": pixel buffer too short");
}

bool clipCopyRects(int32_t& destX, int32_t& destY, int32_t& width, int32_t& height, int32_t& sourceX, int32_t& sourceY,
                   ImageSize destSize, ImageSize sourceSize) {
    // 64-bit sums: rectangles come from callers and files and may lie far outside.
    auto clipOne = [](int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t& ox, int32_t& oy, ImageSize size) {
        if (x >= size.width || y >= size.height) return false;
        int64_t e = int64_t(x) + w, f = int64_t(y) + h;
        if (e <= 0 || f <= 0) return false;
        int32_t nx = std::max(x, 0), ny = std::max(y, 0);
        e = std::min<int64_t>(e, size.width);
        f = std::min<int64_t>(f, size.height);
        // A cut on the left or top moves the other origin along: x -3 and width 10 on a picture 5
        // wide give e 7, then 5, so ox grows by 3 and the width becomes 5.
        ox = static_cast<int32_t>(int64_t(ox) + nx - x);
        oy = static_cast<int32_t>(int64_t(oy) + ny - y);
        x = nx;
        y = ny;
        w = static_cast<int32_t>(e - nx);
        h = static_cast<int32_t>(f - ny);
        return true;
    };
    if (!clipOne(destX, destY, width, height, sourceX, sourceY, destSize)) return false;
    // Clipping against the source second only shrinks the rectangle further, so it stays inside
    // the destination.
    if (!clipOne(sourceX, sourceY, width, height, destX, destY, sourceSize)) return false;
    // A zero or negative size that starts inside both pictures passes both clips and is refused
    // only here.
    return width > 0 && height > 0;
}

Ref<Image> convertImage(Image* source, PixelFormat* format, const ImageClass* imageClass,
                        const ProgressHandler& progress) {
    ZT_ASSERT(source, "convertImage without a source");
    if (!format) format = source->format();
    const ProgressHandler& used = progress.callback ? progress : source->progress();
    if (!imageFactory) return nullptr;
    return imageFactory(static_cast<uint32_t>(source->width()), static_cast<uint32_t>(source->height()), format,
                        imageClass, source, used);
}

} // namespace zt
