/*
 * Loops that turn rows of pixels from one fixed layout into another: grey bytes to 24 or 16 bits,
 * 24-bit colour to 32-bit and back, 16-bit values to 24-bit, and 32-bit pixels into and out of
 * premultiplied form. Each kernel walks forward over count pixels and keeps no state between
 * calls. The 16-bit values pass through load16 and store16, which put the low byte first whatever
 * the byte order of the machine.
 */
#include "imaging/pictures/pixel_kernels.h"

#include "foundation/core/byte_order.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

uint16_t load16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void store16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Blue in bits 0-4, green above it, red above green; each shifted up with zero low bits.
template <int greenBits> void rgb16To24(uint8_t* dest, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dest += 3, source += 2) {
        uint32_t v = load16(source);
        dest[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        // With 6 green bits the value 0xFFFF gives 63 << 2 = 252, with 5 it gives 31 << 3 = 248,
        // so a full level does not reach 255.
        dest[1] = static_cast<uint8_t>((v >> 5 & ((1u << greenBits) - 1)) << (8 - greenBits));
        dest[2] = static_cast<uint8_t>((v >> (5 + greenBits) & 0x1F) << 3);
    }
}

} // namespace

void greyTo24Kernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dest += 3) dest[0] = dest[1] = dest[2] = source[i];
}

void greyTo565Kernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dest += 2) {
        uint32_t g = source[i];
        // Grey 200 gives red and blue 25 but green 50, as green has one bit more.
        store16(dest, (g >> 3) << 11 | (g >> 2) << 5 | g >> 3);
    }
}

void greyTo555Kernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dest += 2) {
        uint32_t g = source[i] >> 3;
        store16(dest, g << 10 | g << 5 | g);
    }
}

// The two buffers must not start at the same place: the first alpha byte would overwrite the
// second source pixel before it is read.
void rgb24To32Kernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dest += 4, source += 3) {
        dest[0] = source[0];
        dest[1] = source[1];
        dest[2] = source[2];
        dest[3] = 255;
    }
}

void rgb32To24Kernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    int32_t i = 0;
    // Four pixels at a time as three whole words.
    for (; i + 4 <= count; i += 4, source += 16, dest += 12) {
        // The fourth bytes are masked out so that the ORs below cannot mix them into a neighbour.
        // The stored words hold a0 a1 a2 b0, then b1 b2 c0 c1, then c2 d0 d1 d2.
        uint32_t a = loadUInt32(source) & 0xFFFFFF, b = loadUInt32(source + 4) & 0xFFFFFF;
        uint32_t c = loadUInt32(source + 8) & 0xFFFFFF, d = loadUInt32(source + 12) & 0xFFFFFF;
        storeUInt32(dest, a | b << 24);
        storeUInt32(dest + 4, b >> 8 | c << 16);
        storeUInt32(dest + 8, c >> 16 | d << 8);
    }
    for (; i < count; ++i, source += 4, dest += 3) {
        dest[0] = source[0];
        dest[1] = source[1];
        dest[2] = source[2];
    }
}

void rgb565To24Kernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    rgb16To24<6>(dest, source, count);
}

void rgb555To24Kernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    rgb16To24<5>(dest, source, count);
}

void premultiplyKernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dest += 4, source += 4) {
        uint32_t v = loadUInt32(source);
        if (v < 0x01000000) {
            v = imaging::premultipliedTransparent;
        } else if (v <= 0xFEFFFFFF) {
            // Alpha 255 does not get here, because 255 * 255 >> 8 is 254 and opaque pixels would
            // darken.
            uint32_t a = v >> 24;
            // The two outer channels in one product: neither carries into the other.
            uint32_t outer = ((v & 0x00FF00FF) * a >> 8) & 0x00FF00FF;
            // Colour 200 under alpha 128 becomes 200 * 128 >> 8 = 100.
            uint32_t middle = ((v >> 8 & 0xFF) * a >> 8) << 8;
            v = (v & 0xFF000000) | outer | middle;
        }
        storeUInt32(dest, v);
    }
}

void unpremultiplyKernel(uint8_t* dest, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dest += 4, source += 4) {
        uint32_t a = source[3];
        if (a == 0 || a == 255) {
            std::memmove(dest, source, 4);
            continue;
        }
        // 65280 is 255 * 256, so f is 255 / alpha with eight fraction bits. Alpha 128 gives 510,
        // and colour 64 becomes 64 * 510 >> 8 = 127. Colours must not exceed alpha, or the result
        // may pass 255 and the cast keeps only its low byte.
        uint32_t f = 65280 / a;
        dest[0] = static_cast<uint8_t>((source[0] * f) >> 8);
        dest[1] = static_cast<uint8_t>((source[1] * f) >> 8);
        dest[2] = static_cast<uint8_t>((source[2] * f) >> 8);
        dest[3] = static_cast<uint8_t>(a);
    }
}

} // namespace zt
