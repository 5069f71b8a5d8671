/*
 * Turns the picture held by an operand by a quarter or a half, at 3 or 4 bytes a pixel. Each turn
 * first brings the picture into that working form, converting it when needed. Quarter turns
 * exchange width and height, so they copy into a new picture and put it into the operand. The half
 * turn keeps the size and swaps pixels in place, for which the operand must own its picture. The
 * hooks leading here are null until startPictureOperationModule runs, and again after the stop.
 */
#include "imaging/operations/rotation.h"

#include <cstring>
#include <utility>

#include "foundation/core/assert.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/row_image.h"

namespace zt {

RotateHook rotateImageClockwise = nullptr;
RotateHook rotateImageCounterClockwise = nullptr;
RotateHook rotateImage180 = nullptr;

namespace {

// Pictures of fewer bytes a pixel widen here, which leaves the turning loops two pixel sizes to
// handle.
PixelFormat* workingFormat(Image* picture) {
    return picture->format()->hasAlpha() ? bgra32Format : bgr24Format;
}

// The operand's picture as a row image in the working format, converted when it is not one.
RowImage* workingPicture(const ProgressHandler& context, ImageOperand& operand, bool mustOwn) {
    ZT_ASSERT(operand.picture, "rotating an empty operand");
    PixelFormat* working = workingFormat(operand.picture);
    auto* rows = imageAs<RowImage>(operand.picture);
    // mustOwn forces a copy of a borrowed picture even when its format already fits, because the
    // half turn writes into the rows.
    if (!rows || rows->format() != working || (mustOwn && !operand.owns))
        convertOperand(operand, working, &RowImage::classInfo, context);
    // The conversion replaces the operand's picture and may free the old one, so the pointer is
    // fetched again.
    rows = imageAs<RowImage>(operand.picture);
    ZT_ASSERT(rows && (rows->bytesPerPixel() == 3 || rows->bytesPerPixel() == 4), "rotation kernel of another depth");
    return rows;
}

// One quarter turn: destination pixel (dx, dy) of source pixel (x, y) as place gives it.
template <typename Place> void quarterTurn(const ProgressHandler& context, ImageOperand& operand, Place place) {
    RowImage* source = workingPicture(context, operand, false);
    int32_t w = source->width(), h = source->height(), n = source->bytesPerPixel();
    Ref<RowImage> turned = createRowImage(h, w, source->format());
    ZT_ASSERT(turned && turned->bytesPerPixel() == n, "rotation target of another depth");
    turned->setProgress(context);
    for (int32_t y = 0; y < h; ++y) {
        if (!source->reportProgress(static_cast<double>(y) / h)) break;
        const uint8_t* in = source->row(y);
        for (int32_t x = 0; x < w; ++x) {
            auto [dx, dy] = place(x, y, w, h);
            std::memcpy(turned->row(dy) + static_cast<intptr_t>(dx) * n, in + static_cast<intptr_t>(x) * n, n);
        }
    }
    // The last report comes before the replacement, which may free source.
    source->reportProgress(1.0);
    replaceOperandPicture(operand, turned.get(), true, context);
}

void swapPixels(uint8_t* a, uint8_t* b, int32_t n) {
    uint8_t t[4];
    std::memcpy(t, a, n);
    std::memcpy(a, b, n);
    std::memcpy(b, t, n);
}

} // namespace

void replaceOperandPicture(ImageOperand& operand, Image* picture, bool owns, const ProgressHandler& progress) {
    // The new reference is taken before the old one is dropped, so passing the picture already
    // held does not free it in between.
    if (owns) RefCountedObject::addRef(picture);
    if (operand.owns) RefCountedObject::free(operand.picture);
    operand.picture = picture;
    operand.owns = owns;
    if (picture) picture->setProgress(progress);
}

void convertOperand(ImageOperand& operand, PixelFormat* format, const ImageClass* imageClass,
                    const ProgressHandler& progress) {
    ZT_ASSERT(format, "converting an operand without a format");
    Ref<Image> converted = convertImage(operand.picture, format, imageClass, progress);
    replaceOperandPicture(operand, converted.get(), true, progress);
}

// In a 3 x 2 picture, source pixel (0, 0) lands at (1, 0), the top right of the 2 x 3 result.
void rotateClockwise(const ProgressHandler& context, ImageOperand& operand) {
    // Destination row x, column i is source row (h - 1 - i), column x.
    quarterTurn(context, operand, [](int32_t x, int32_t y, int32_t, int32_t h) { return std::pair{h - 1 - y, x}; });
}

// In a 3 x 2 picture, source pixel (0, 0) lands at (0, 2), the bottom left of the 2 x 3 result.
void rotateCounterClockwise(const ProgressHandler& context, ImageOperand& operand) {
    // Destination row (w - 1 - x), column i is source row i, column x.
    quarterTurn(context, operand, [](int32_t x, int32_t y, int32_t w, int32_t) { return std::pair{y, w - 1 - x}; });
}

void rotateHalfTurn(const ProgressHandler& context, ImageOperand& operand) {
    RowImage* picture = workingPicture(context, operand, true);
    int32_t w = picture->width(), h = picture->height(), n = picture->bytesPerPixel();
    for (int32_t j = 0, i = h - 1; i >= j; ++j, --i) {
        if (!picture->reportProgress(static_cast<double>(j) / ((h + 1) / 2))) return;
        uint8_t* top = picture->row(j);
        uint8_t* bottom = picture->row(i);
        // The middle row of an odd height is its own partner. With w = 5, swapping 0 with 4 and 1
        // with 3 reverses it; running on to w would swap them back.
        int32_t count = i == j ? w / 2 : w;
        for (int32_t k = 0; k < count; ++k)
            swapPixels(top + static_cast<intptr_t>(k) * n, bottom + static_cast<intptr_t>(w - 1 - k) * n, n);
    }
    picture->reportProgress(1.0);
}

void startPictureOperationModule() {
    handleFromImage = makeHandleFromImage;
    rotateImageClockwise = rotateClockwise;
    rotateImageCounterClockwise = rotateCounterClockwise;
    rotateImage180 = rotateHalfTurn;
}

void stopPictureOperationModule() {
    handleFromImage = nullptr;
    rotateImageClockwise = rotateImageCounterClockwise = rotateImage180 = nullptr;
}

} // namespace zt
