#pragma once
// A contiguous picture buffer that both our code and pixman see: ours through a row image,
// pixman's through an image over the same bytes. Filled with a fixed pseudo-random pattern.
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/core/ref.h"
#include "imaging/pictures/row_image.h"

namespace zt::bench {

struct SharedBuffer {
    int32_t w, h, bytesPerPixel;
    std::vector<uint32_t> words;

    SharedBuffer(int32_t columns, int32_t rows, int32_t pixelBytes)
        : w(columns)
        , h(rows)
        , bytesPerPixel(pixelBytes)
        , words(static_cast<std::size_t>(stride() / 4) * h) {
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    int32_t stride() const { return (w * bytesPerPixel + 3) & ~3; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint8_t* pixel(int32_t x, int32_t y) {
        return bytes() + static_cast<std::size_t>(y) * stride() + x * bytesPerPixel;
    }
    Ref<RowImage> image(PixelFormat* format) {
        std::vector<uint8_t*> rows(h);
        for (int32_t y = 0; y < h; ++y) rows[y] = pixel(0, y);
        return RowImage::create({w, h}, format, std::move(rows), stride());
    }
    pixman_image_t* pixman(pixman_format_code_t format) {
        return pixman_image_create_bits(format, w, h, words.data(), stride());
    }
};

} // namespace zt::bench
