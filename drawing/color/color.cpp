#include "drawing/color/color.h"

#include "drawing/drawing_constants.h"

namespace zt {

namespace {

constexpr int alphaShift = 24;
constexpr int redShift = 16;
constexpr int greenShift = 8;
constexpr int blueShift = 0;
constexpr int channelShifts[4] = {alphaShift, redShift, greenShift, blueShift};

int channel(Color color, int shift) {
    return static_cast<int>(color >> shift & 0xFF);
}

// The product is 64-bit so that any t is defined; in normal use it fits in 32 bits.
int lerpChannel(int a, int b, int32_t t) {
    return static_cast<int>(a + static_cast<int64_t>(b - a) * t / 256);
}

} // namespace

RgbTriple makeRgbTriple(int red, int green, int blue) {
    return {static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red)};
}

Color colorFromRgbTriple(RgbTriple triple, int alpha) {
    return makeColor(triple.red, triple.green, triple.blue, alpha);
}

Color colorWithoutAlpha(Color color) {
    return color & 0xFFFFFF;
}

uint32_t rgbTripleToColorRef(RgbTriple triple) {
    return uint32_t(triple.red) | uint32_t(triple.green) << 8 | uint32_t(triple.blue) << 16;
}

RgbTriple rgbTripleFromColorRef(uint32_t colorRef) {
    return makeRgbTriple(channel(colorRef, 0), channel(colorRef, 8), channel(colorRef, 16));
}

Color premultiplyColor(Color color) {
    if (isOpaqueColor(color)) return color;
    if (isTransparentColor(color)) return transparentColor;
    const int alpha = channel(color, alphaShift);
    return makeColor(channel(color, redShift) * alpha / 255, channel(color, greenShift) * alpha / 255,
                     channel(color, blueShift) * alpha / 255, alpha);
}

RgbTriple averageRgbTriple(RgbTriple x, RgbTriple y) {
    return makeRgbTriple((x.red + y.red) >> 1, (x.green + y.green) >> 1, (x.blue + y.blue) >> 1);
}

Color averageColor(Color x, Color y) {
    Color result = 0;
    for (int shift : channelShifts) result |= Color((channel(x, shift) + channel(y, shift)) >> 1) << shift;
    return result;
}

RgbTriple lerpRgbTriple(RgbTriple a, RgbTriple b, int32_t t) {
    return makeRgbTriple(lerpChannel(a.red, b.red, t), lerpChannel(a.green, b.green, t),
                         lerpChannel(a.blue, b.blue, t));
}

Color lerpColor(Color a, Color b, int32_t t) {
    Color result = 0;
    for (int shift : channelShifts)
        result |= Color(lerpChannel(channel(a, shift), channel(b, shift), t) & 0xFF) << shift;
    return result;
}

void blendPixel(uint8_t* pixel, Color color) {
    const int a = channel(color, alphaShift);
    const int b = pixel[3];
    if (a == 0) return;
    if (a == 255 || b == 0) {
        for (int i = 0; i < 4; ++i) pixel[i] = static_cast<uint8_t>(channel(color, 8 * i));
        return;
    }
    if (b == 255) {
        // The signed product shifted right: the step rounds toward minus infinity.
        for (int i = 0; i < 3; ++i) {
            const int d = pixel[i];
            pixel[i] = static_cast<uint8_t>(d + (a * (channel(color, 8 * i) - d) >> 8));
        }
        return;
    }
    const int blended = a + b - (a * b >> 8);
    const int64_t factor = 65536 / blended;
    for (int i = 0; i < 3; ++i) {
        const int p = pixel[i] * b;
        // Never negative: a is below 256, so s * a + p * (1 - a / 256) stays above zero.
        const int64_t sum = int64_t(channel(color, 8 * i) - (p >> 8)) * a + p;
        pixel[i] = static_cast<uint8_t>(sum * factor >> 16);
    }
    pixel[3] = static_cast<uint8_t>(blended < 256 ? blended : 255);
}

bool sameRgbTriple(RgbTriple a, RgbTriple b) {
    return a == b;
}

bool sameColor(Color a, Color b, bool bothTransparentEqual) {
    return a == b || (bothTransparentEqual && isTransparentColor(a) && isTransparentColor(b));
}

} // namespace zt
