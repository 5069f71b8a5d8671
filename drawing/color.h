#pragma once
// Colours as the whole program passes them: 0xAARRGGBB with straight alpha, stored little-endian
// (bytes blue, green, red, alpha in memory).
#include <cstdint>

namespace zt {

using Color = uint32_t;

// The colour that stands for no colour: alpha 0, every colour bit 0.
constexpr Color transparentColor = 0x00000000;

constexpr Color makeColor(int red, int green, int blue, int alpha) {
    return static_cast<Color>(alpha & 0xFF) << 24 | static_cast<Color>(red & 0xFF) << 16 |
           static_cast<Color>(green & 0xFF) << 8 | static_cast<Color>(blue & 0xFF);
}

// Three bytes blue, green, red: the colour of interface texts and backgrounds, and what colour
// management maps.
struct RgbTriple {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    bool operator==(const RgbTriple&) const = default;
};

} // namespace zt
