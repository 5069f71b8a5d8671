#pragma once
// Integer rectangles shared by pictures and drawing: right and bottom are exclusive.
#include <cstdint>

namespace zt {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // Emptiness is this rule, never a comparison with a stored empty value.
    bool isEmpty() const { return right <= left || bottom <= top; }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

} // namespace zt
