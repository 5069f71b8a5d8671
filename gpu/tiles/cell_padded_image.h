#pragma once
// CellPaddedImage: a read-only view of a picture made of equal cells (frames of a strip, tiles of
// a sheet) with a one-pixel border around every cell. The border repeats the cell's own edge
// pixels, so that a cell drawn with filtering never picks up its neighbours; in 32-bit pictures
// the border is transparent (all four bytes zero when the source is premultiplied, where a pixel
// with colour and no alpha would add that colour along every edge).
#include <cstdint>
#include <vector>

#include "imaging/pictures/row_image.h"

namespace zt {

class CellPaddedImage : public Image {
public:
    static constexpr ImageClass classInfo{"CellPaddedImage", &Image::classInfo};
    const ImageClass* imageClass() const override { return &classInfo; }

    // The cells are source width div columns by source height div rows pixels from the top-left;
    // columns and rows of at least one and cells of at least one pixel are the caller's contract.
    // With ownsSource the image takes a reference of its own on the source and gives it up with
    // itself; without it the caller keeps the source alive.
    static Ref<CellPaddedImage> create(RowImage* source, int32_t columns, int32_t rows, bool ownsSource);

    RowImage* source() const { return source_; }
    int32_t cellWidth() const { return cellWidth_; }
    int32_t cellHeight() const { return cellHeight_; }
    // True for the border columns: those whose place in their cell's period is first or last.
    bool isBorderColumn(int32_t x) const { return columnMap_[static_cast<size_t>(x)] != 0; }

    struct Mapping {
        int32_t dx = 0;
        int32_t dy = 0;
        bool borderRow = false;
    };
    // What to subtract from x and y to reach the source pixel shown at (x, y).
    Mapping mapPoint(int32_t x, int32_t y) const;

    intptr_t readPixels(uint8_t* buffer, intptr_t bufferHigh, intptr_t byteOffset, int32_t x, int32_t y,
                        int32_t count) override;
    void readElements(void* buffer, intptr_t bufferHigh, intptr_t offset, int32_t x, int32_t y, int32_t count,
                      int32_t elementSize) override;

protected:
    void teardown() override;

private:
    CellPaddedImage() = default;
    // count pixels of row y from column x into out, pixel by pixel.
    void readRun(uint8_t* out, int32_t x, int32_t y, int32_t count) const;

    RowImage* source_ = nullptr;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    bool ownsSource_ = false;
    std::vector<uint8_t> columnMap_;
};

} // namespace zt
