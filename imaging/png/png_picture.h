#pragma once
// A decoded PngImage as a picture: the format chosen for it and the conversion of its stored
// rows into a 24-bit or 32-bit picture.
#include <cstdint>
#include <vector>

#include "foundation/core/assert.h"
#include "imaging/pictures/image.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/png/png_chunks.h"

namespace zt {

// bgra32 for palettes, alpha and grey with alpha; otherwise bgra32 when want32, else bgr24;
// null without a header.
PixelFormat* pngPixelFormat(const PngImage& png, bool want32);
// Converts the PNG's stored rows into target (a row image or bitmap of the PNG's size in the
// format pngPixelFormat gives for its depth). A transparent colour of a grey or RGB picture is
// not applied. False for a target that does not fit; a palette index past the palette raises
// PngNotAssignable.
bool pngToBitmap(PngImage& png, Image* target);

// An array with a count of the entries in use.
template <typename T> struct CountedBuffer {
    std::vector<T> items;
    int32_t count = 0;
};

// Adds amount to the count, growing the array to minimum and then by doubling until it holds
// the count; answers the first new index.
template <typename T> int32_t growCountedBuffer(CountedBuffer<T>& buffer, int32_t amount, int32_t minimum) {
    ZT_ASSERT(amount > 0, "growCountedBuffer: the amount must be positive");
    const int32_t first = buffer.count;
    buffer.count += amount;
    std::size_t length = buffer.items.size();
    while (length < static_cast<std::size_t>(buffer.count))
        length = length < static_cast<std::size_t>(minimum) ? minimum : length * 2;
    if (length != buffer.items.size()) buffer.items.resize(length);
    return first;
}

} // namespace zt
