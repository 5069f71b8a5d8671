#include "drawing/color/color.h"

#include <algorithm>
#include <array>
#include <cstring>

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

namespace {

// 65536 / blended for every output alpha that two alphas of 1..254 give (2..256), so that the
// blend divides once per table entry instead of once per pixel.
constexpr std::array<int32_t, 257> blendReciprocals = [] {
    std::array<int32_t, 257> table{};
    for (int32_t i = 1; i < 257; ++i) table[i] = 65536 / i;
    return table;
}();

void blendOne(uint8_t* pixel, Color color) {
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
    const int64_t factor = blendReciprocals[blended];
    for (int i = 0; i < 3; ++i) {
        const int p = pixel[i] * b;
        // Never negative: a is below 256, so s * a + p * (1 - a / 256) stays above zero.
        const int64_t sum = int64_t(channel(color, 8 * i) - (p >> 8)) * a + p;
        pixel[i] = static_cast<uint8_t>(sum * factor >> 16);
    }
    pixel[3] = static_cast<uint8_t>(blended < 256 ? blended : 255);
}

// Rows are blended in chunks: a chunk whose pixels are all opaque (the common case of pictures
// drawn onto a background) takes a loop without branches that the compiler vectorises.
constexpr int32_t blendChunk = 16;

bool allOpaque(const uint8_t* pixels, int32_t count) {
    uint8_t all = 255;
    for (int32_t i = 0; i < count; ++i) all &= pixels[4 * i + 3];
    return all == 255;
}

// What blendOne does to opaque pixels, for all of them at once: alpha 255 copies the colour,
// any other alpha (0 included) moves each channel by a x (s - d) >> 8, and alpha stays 255.
void blendOntoOpaque(uint8_t* pixels, const Color* colors, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t d;
        std::memcpy(&d, pixels + 4 * i, 4);
        const uint32_t s = colors[i];
        const int32_t a = static_cast<int32_t>(s >> 24);
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t sc = static_cast<int32_t>(s >> shift & 0xFF), dc = static_cast<int32_t>(d >> shift & 0xFF);
            const int32_t mixed = dc + (a * (sc - dc) >> 8);
            out |= static_cast<uint32_t>(a == 255 ? sc : mixed) << shift;
        }
        std::memcpy(pixels + 4 * i, &out, 4);
    }
}

} // namespace

void blendPixel(uint8_t* pixel, Color color) {
    blendOne(pixel, color);
}

void blendPixels(uint8_t* pixels, const Color* colors, int32_t count) {
    for (int32_t done = 0; done < count; done += blendChunk) {
        const int32_t n = std::min(blendChunk, count - done);
        uint8_t* chunk = pixels + 4 * static_cast<intptr_t>(done);
        if (allOpaque(chunk, n))
            blendOntoOpaque(chunk, colors + done, n);
        else
            for (int32_t i = 0; i < n; ++i) blendOne(chunk + 4 * i, colors[done + i]);
    }
}

void blendPixelRun(uint8_t* pixels, Color color, int32_t count) {
    Color colors[blendChunk];
    std::fill(colors, colors + blendChunk, color);
    for (int32_t done = 0; done < count; done += blendChunk)
        blendPixels(pixels + 4 * static_cast<intptr_t>(done), colors, std::min(blendChunk, count - done));
}

bool sameRgbTriple(RgbTriple a, RgbTriple b) {
    return a == b;
}

bool sameColor(Color a, Color b, bool bothTransparentEqual) {
    return a == b || (bothTransparentEqual && isTransparentColor(a) && isTransparentColor(b));
}

} // namespace zt
