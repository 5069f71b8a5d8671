/*
 * Serves pixels of a bordered cell sheet on demand, computing them from the source at each read
 * instead of storing a padded copy. create fixes the cell size, the enlarged geometry and a
 * per-column border map. Both read entry points check their arguments and end in readRun, which
 * maps only the first pixel through mapPoint and then walks the source row with the help of the
 * border map. The source must therefore stay alive and keep its size as long as this image is
 * read.
 */
#include "gpu/tiles/cell_padded_image.h"

#include <cstring>
#include <string>

#include "foundation/core/assert.h"

namespace zt {

namespace {

// The amount to subtract from a coordinate of the padded image to reach the source, for cells of
// size pixels: the two borders repeat the cell's first and last pixel.
int32_t sourceShift(int32_t v, int32_t size) {
    // Each cell takes size + 2 padded pixels. With size 4, coordinates 0 to 5 reach source 0, 0,
    // 1, 2, 3, 3, and coordinate 6, the left border of the next cell, has shift 2 and reaches
    // source 4.
    int32_t period = size + 2;
    int32_t cell = v / period, place = v % period;
    if (place == 0) return 2 * cell;
    if (place == size + 1) return 2 * cell + 2;
    return 2 * cell + 1;
}

bool isBorder(int32_t v, int32_t size) {
    int32_t place = v % (size + 2);
    return place == 0 || place == size + 1;
}

} // namespace

Ref<CellPaddedImage> CellPaddedImage::create(RowImage* source, int32_t columns, int32_t rows, bool ownsSource) {
    // The counts are tested before they divide, so a zero count fails the check without a division
    // by zero.
    ZT_ASSERT(source && columns >= 1 && rows >= 1 && source->width() / columns >= 1 && source->height() / rows >= 1,
              std::string(classInfo.name) + " of cells without pixels");
    auto image = Ref<CellPaddedImage>::adopt(new CellPaddedImage);
    image->cellWidth_ = source->width() / columns;
    image->cellHeight_ = source->height() / rows;
    // The geometry has to be set before the column map, which is sized by the padded width. A 12 x
    // 4 strip of three cells becomes 18 x 6.
    image->setGeometry(source->width() + 2 * columns, source->height() + 2 * rows, source->format());
    image->columnMap_.resize(static_cast<size_t>(image->width()));
    for (int32_t x = 0; x < image->width(); ++x)
        image->columnMap_[static_cast<size_t>(x)] = isBorder(x, image->cellWidth_);
    if (ownsSource) source->addRef();
    image->source_ = source;
    image->ownsSource_ = ownsSource;
    return image;
}

void CellPaddedImage::teardown() {
    // The release mirrors the addRef in create and happens only under the same flag; a borrowed
    // source is merely forgotten.
    if (ownsSource_ && source_) source_->release();
    source_ = nullptr;
    Image::teardown();
}

CellPaddedImage::Mapping CellPaddedImage::mapPoint(int32_t x, int32_t y) const {
    return {sourceShift(x, cellWidth_), sourceShift(y, cellHeight_), isBorder(y, cellHeight_)};
}

void CellPaddedImage::readRun(uint8_t* out, int32_t x, int32_t y, int32_t count) const {
    Mapping m = mapPoint(x, y);
    intptr_t depth = bytesPerPixel();
    const uint8_t* p = source_->row(y - m.dy) + static_cast<intptr_t>(x - m.dx) * depth;
    bool clearAll = format()->premultiplied();
    for (int32_t i = 0; i < count; ++i, out += depth) {
        size_t column = static_cast<size_t>(x + i);
        std::memcpy(out, p, static_cast<size_t>(depth));
        // Only four-byte pixels have an alpha to clear; at other depths the border keeps the
        // repeated edge colour. The row test is made once for the whole run, the column test for
        // each pixel.
        if (depth == 4 && (m.borderRow || columnMap_[column])) {
            if (clearAll)
                std::memset(out, 0, 4);
            else
                out[3] = 0;
        }
        // A border column repeats its neighbour: the source moves on only between two cell
        // columns or from a right border to the next cell's left border.
        if (column + 1 < columnMap_.size() && columnMap_[column + 1] == columnMap_[column]) p += depth;
    }
}

intptr_t CellPaddedImage::readPixels(uint8_t* buffer, intptr_t bufferHigh, intptr_t byteOffset, int32_t x, int32_t y,
                                     int32_t count) {
    ZT_ASSERT(x >= 0 && x < width() && y >= 0 && y < height(),
              std::string(imageClass()->name) + ": pixel read outside the picture");
    ZT_ASSERT(byteOffset >= 0, std::string(imageClass()->name) + ": negative buffer offset");
    // A run past the right edge is shortened rather than refused, so callers must use the returned
    // byte count. bufferHigh is the last valid index, hence the + 1 in the length check below.
    count = std::min(count, width() - x);
    if (count < 1) return 0;
    intptr_t bytes = static_cast<intptr_t>(count) * bytesPerPixel();
    ZT_ASSERT(byteOffset + bytes <= bufferHigh + 1, std::string(imageClass()->name) + ": pixel buffer too short");
    ZT_ASSERT(bytesPerPixel() >= 1 && bytesPerPixel() <= 4,
              std::string(imageClass()->name) + ": pixels of " + std::to_string(bytesPerPixel()) + " bytes");
    readRun(buffer + byteOffset, x, y, count);
    return bytes;
}

void CellPaddedImage::readElements(void* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y,
                                   int32_t count, int32_t elementSize) {
    checkElementRead(bufferHigh, offset, x, y, count, elementSize);
    if (count < 1) return;
    // offset counts elements here, not bytes as in readPixels: offset 10 with four-byte elements
    // starts at byte 40.
    readRun(static_cast<uint8_t*>(buffer) + offset * elementSize, x, y, count);
}

} // namespace zt
