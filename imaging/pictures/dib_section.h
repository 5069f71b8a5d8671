#pragma once
// DibSection: a device-independent bitmap, usually a GDI DIB section selected into its own memory
// context, so that GDI can draw into it while the program reads and writes its rows directly.
// DibImage is a row image over a section's rows; the DIB link of imageFactory makes them.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"
#include "host/gdi/gdi.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class DibSection : public RefCountedObject {
public:
    // Called with the section after every (re)allocation; its answer is what the allocation answers.
    struct AllocatedCallback {
        DibSection* (*function)(void* context, DibSection* section) = nullptr;
        void* context = nullptr;
    };

    static Ref<DibSection> create();

    DibSection* allocate(int32_t width, int32_t height, int32_t bitCount) {
        return allocateBits(nullptr, width, height, bitCount, 0, 0, 0);
    }
    // (Re)creates the pixels: bitCount 0 means the screen's depth; non-zero channel widths mean
    // bit fields. Nothing changes when neither the memory nor the layout changes. A size over the
    // picture cap raises PictureSizeError; a section GDI cannot make raises OSError.
    DibSection* allocateBits(uint8_t* externalBits, int32_t width, int32_t height, int32_t bitCount, uint8_t redBits,
                             uint8_t greenBits, uint8_t blueBits);
    // (Re)creates the section from a full header and colour table (the clipboard's DIBs). The
    // header comes from outside: a bit count no section has gives null and leaves the section as
    // it was; a size over the picture cap raises PictureSizeError.
    DibSection* allocateWithInfo(const host::BITMAPINFO256& info);
    // Expand BI_RLE8 and BI_RLE4 data into the rows; runs leaving a row or the bitmap are cut.
    void decodeRle8(const Bytes& data);
    void decodeRle4(const Bytes& data);
    // Copies a rectangle to a device context; 32-bit sections are blended by their alpha. False when
    // nothing was drawn.
    bool drawTo(host::HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY);
    // A picture over the rows, in the standard format of the section's layout.
    Ref<class DibImage> asImage(bool ownsDib);

    int32_t width() const { return info_.bmiHeader.biWidth; }
    // Negative for a top-down section.
    int32_t height() const { return info_.bmiHeader.biHeight; }
    int32_t bitCount() const { return info_.bmiHeader.biBitCount; }
    int32_t stride() const { return stride_; }
    int32_t rowCount() const { return rowCount_; }
    int32_t rowPadding() const { return rowPadding_; }
    uint8_t* bits() const { return bits_; }
    // Rows in memory order: entry 0 is the bottom row of a bottom-up section.
    uint8_t* row(int32_t i) const { return rows_[i]; }
    // Row y counted from the top, whatever the order in memory.
    uint8_t* topDownRow(int32_t y) const { return rows_[height() > 0 ? rowCount_ - 1 - y : y]; }
    const host::BITMAPINFO256& info() const { return info_; }
    host::RGBQUAD* colorTable() { return info_.bmiColors; }
    uint8_t redBits() const { return redBits_; }
    uint8_t greenBits() const { return greenBits_; }
    uint8_t blueBits() const { return blueBits_; }
    uint8_t redShiftUp() const { return redShiftUp_; }
    uint8_t greenShiftUp() const { return greenShiftUp_; }
    uint8_t blueShiftUp() const { return blueShiftUp_; }
    uint8_t greenPosition() const { return greenPosition_; }
    uint8_t redPosition() const { return redPosition_; }
    host::HDC memoryDC() const { return memoryDC_; }
    host::HBITMAP bitmap() const { return bitmap_; }

    void setUseDibSection(bool use) { useDibSection_ = use; }
    void setOnAllocated(AllocatedCallback callback) { onAllocated_ = callback; }
    // GDI objects users attach (deleted with the section), three at most.
    void attachObject(int32_t slot, host::HGDIOBJ object) { attached_[slot] = object; }
    // Every palette entry a grey level, for 8-bit sections that hold grey pictures.
    void setGreyPalette();

protected:
    // The zeroed header with its size and plane count; subclasses are made through their own create.
    DibSection();
    void teardown() override;

private:
    void releaseObjects();
    template <int BitsPerPixel> void decodeRle(const Bytes& data);

    AllocatedCallback onAllocated_;
    host::HDC memoryDC_ = 0;
    host::HGDIOBJ attached_[3] = {0, 0, 0};
    host::HBITMAP bitmap_ = 0;
    int32_t stride_ = 0;
    int32_t rowCount_ = 0;
    int32_t rowPadding_ = 0;
    uint8_t* bits_ = nullptr;
    host::BITMAPINFO256 info_{};
    uint8_t blueBits_ = 0, greenBits_ = 0, redBits_ = 0;
    uint8_t blueShiftUp_ = 0, greenShiftUp_ = 0, redShiftUp_ = 0;
    uint8_t greenPosition_ = 0, redPosition_ = 0;
    std::vector<uint8_t*> rows_;
    std::vector<uint8_t> plainBits_;
    bool useDibSection_ = true;
    bool ownsDC_ = false;
    bool ownsBits_ = false;
    bool ownsBitmap_ = false;
};

class DibImage : public RowImage {
public:
    static constexpr ImageClass classInfo{"DibImage", &RowImage::classInfo};
    const ImageClass* imageClass() const override { return &classInfo; }

    // A top-down picture over a bottom-up section's rows; the format must have the section's bit
    // count. Top-down sections and unevenly spaced rows are assertions.
    static Ref<DibImage> create(DibSection* dib, bool ownsDib, PixelFormat* format);
    DibSection* dib() const { return dib_; }

protected:
    void teardown() override;

private:
    DibImage() = default;
    DibSection* dib_ = nullptr;
    bool ownsDib_ = false;
};

// A picture owning a new section of that size and bit count.
Ref<DibImage> createDibImage(int32_t width, int32_t height, int32_t bitCount);
// 8 grey8, 15 rgb555, 16 rgb565, 24 bgr24, 32 bgra32; any other count is an assertion.
PixelFormat* dibPixelFormat(int32_t bitCount);
// The green width of a 16-bit screen: 5 or 6.
int32_t probeScreen565();

void startDibModule();
void stopDibModule();

} // namespace zt
