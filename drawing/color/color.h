#pragma once
// Colours as the whole program passes them: 0xAARRGGBB with straight alpha, stored little-endian
// (bytes blue, green, red, alpha in memory), and the small arithmetic on them. The colour that
// stands for no colour, transparentColor, is in drawing/drawing_constants.h.
#include <cstdint>

namespace zt {

using Color = uint32_t;

constexpr Color makeColor(int red, int green, int blue, int alpha) {
    return static_cast<Color>(alpha & 0xFF) << 24 | static_cast<Color>(red & 0xFF) << 16 |
           static_cast<Color>(green & 0xFF) << 8 | static_cast<Color>(blue & 0xFF);
}

// The two thresholds every drawing path tests: alpha 0 draws nothing, alpha 255 is copied.
constexpr bool isTransparentColor(Color color) {
    return color < 0x01000000;
}
constexpr bool isOpaqueColor(Color color) {
    return color > 0xFEFFFFFF;
}

// Three bytes blue, green, red: the colour of interface texts and backgrounds, and what colour
// management maps.
struct RgbTriple {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    bool operator==(const RgbTriple&) const = default;
};

// The low eight bits of each channel are used.
RgbTriple makeRgbTriple(int red, int green, int blue);
Color colorFromRgbTriple(RgbTriple triple, int alpha);
Color colorWithoutAlpha(Color color);
// GDI colour references hold red in the low byte: red | green << 8 | blue << 16.
uint32_t rgbTripleToColorRef(RgbTriple triple);
RgbTriple rgbTripleFromColorRef(uint32_t colorRef);

// Each colour channel times alpha / 255, truncated; opaque colours stay, alpha 0 gives
// transparentColor.
Color premultiplyColor(Color color);
// Per channel (x + y) >> 1; averageColor includes alpha.
RgbTriple averageRgbTriple(RgbTriple x, RgbTriple y);
Color averageColor(Color x, Color y);
// Per channel a + (b - a) * t / 256, the division truncating toward zero; t is 0..256 in normal
// use. lerpColor includes alpha; every channel keeps its low eight bits.
RgbTriple lerpRgbTriple(RgbTriple a, RgbTriple b, int32_t t);
Color lerpColor(Color a, Color b, int32_t t);

// Source-over of color onto the 4-byte pixel (blue, green, red, alpha; straight alpha) in place.
void blendPixel(uint8_t* pixel, Color color);
// The same over count pixels in a row: colors[i] onto pixel i, or one color onto every pixel.
void blendPixels(uint8_t* pixels, const Color* colors, int32_t count);
void blendPixelRun(uint8_t* pixels, Color color, int32_t count);

bool sameRgbTriple(RgbTriple a, RgbTriple b);
// a == b, or, when bothTransparentEqual is set, both have alpha 0.
bool sameColor(Color a, Color b, bool bothTransparentEqual);

} // namespace zt
