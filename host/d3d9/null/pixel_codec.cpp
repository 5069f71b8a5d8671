/*
 * Converts pixels to and from four 16-bit channels, so a conversion is one readPixel followed by
 * one writePixel. Formats without a case read as all zeros and write nothing.
 */
#include "host/d3d9/null/pixel_codec.h"

#include <cstring>

namespace host::d3d9 {

namespace {

// Scales with rounding so that 0 and the maximum map to 0 and 0xFFFF: the 5-bit value 16 becomes
// 33825, which narrow turns back into 16. The value must fit in the given bits.
uint16_t widen(uint32_t value, int bits) {
    uint32_t max = (1u << bits) - 1;
    return static_cast<uint16_t>((value * 0xFFFF + max / 2) / max);
}

uint32_t narrow(uint16_t value, int bits) {
    uint32_t max = (1u << bits) - 1;
    return (uint32_t{value} * max + 0x7FFF) / 0xFFFF;
}

uint16_t load16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void store16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

Channels channelsOf(D3DCOLOR color) {
    return {widen(color >> 24, 8), widen(color >> 16 & 0xFF, 8), widen(color >> 8 & 0xFF, 8), widen(color & 0xFF, 8)};
}

Channels readPixel(D3DFORMAT format, const uint8_t* p) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return {widen(p[3], 8), widen(p[2], 8), widen(p[1], 8), widen(p[0], 8)};
    case D3DFMT_X8R8G8B8:
        return {0xFFFF, widen(p[2], 8), widen(p[1], 8), widen(p[0], 8)};
    case D3DFMT_R5G6B5: {
        uint16_t v = load16(p);
        return {0xFFFF, widen(v >> 11, 5), widen(v >> 5 & 0x3F, 6), widen(v & 0x1F, 5)};
    }
    case D3DFMT_L8:
        return {0xFFFF, widen(p[0], 8), widen(p[0], 8), widen(p[0], 8)};
    case D3DFMT_A16B16G16R16:
        // Red comes first in memory and alpha last, two bytes each with the low byte first.
        return {load16(p + 6), load16(p), load16(p + 2), load16(p + 4)};
    default:
        return {};
    }
}

void writePixel(D3DFORMAT format, const Channels& c, uint8_t* p) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = static_cast<uint8_t>(narrow(c.b, 8));
        p[1] = static_cast<uint8_t>(narrow(c.g, 8));
        p[2] = static_cast<uint8_t>(narrow(c.r, 8));
        p[3] = static_cast<uint8_t>(narrow(c.a, 8));
        break;
    case D3DFMT_R5G6B5:
        store16(p, narrow(c.r, 5) << 11 | narrow(c.g, 6) << 5 | narrow(c.b, 5));
        break;
    case D3DFMT_L8:
        // The weights add up to 256, so the shift by 8 keeps white at 0xFFFF, and the sum fits in
        // 32 bits.
        p[0] = static_cast<uint8_t>(narrow(static_cast<uint16_t>((c.r * 77u + c.g * 150u + c.b * 29u) >> 8), 8));
        break;
    case D3DFMT_A16B16G16R16:
        store16(p, c.r);
        store16(p + 2, c.g);
        store16(p + 4, c.b);
        store16(p + 6, c.a);
        break;
    default:
        break;
    }
}

} // namespace host::d3d9
