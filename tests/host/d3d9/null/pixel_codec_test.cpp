/*
 * Converts colours to the bytes of several pixel formats and back. Each case writes a colour,
 * compares the bytes, reads them into channels and writes those as A8R8G8B8, so that lost
 * precision or a dropped alpha shows in the colour read back.
 */
#include "host/d3d9/null/pixel_codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace host::d3d9 {
namespace {

TEST(PixelCodec, ColoursInEveryFormat) {
    struct Case {
        D3DFORMAT format;
        D3DCOLOR color;
        std::vector<uint8_t> bytes;
        D3DCOLOR readBack;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF4020, {0x20, 0x40, 0xFF, 0x80}, 0x80FF4020},
        // The X byte keeps what it is given and reads as opaque.
        {D3DFMT_X8R8G8B8, 0x80FF4020, {0x20, 0x40, 0xFF, 0x80}, 0xFFFF4020},
        // 5-6-5: red 31, green 16, blue 4, expanded back to 8 bits.
        {D3DFMT_R5G6B5, 0x80FF4020, {0x04, 0xFA}, 0xFFFF4121},
        {D3DFMT_L8, 0xFF808080, {0x80}, 0xFF808080},
        {D3DFMT_L8, 0xFFFFFFFF, {0xFF}, 0xFFFFFFFF},
        {D3DFMT_A16B16G16R16, 0x80FF4020, {0xFF, 0xFF, 0x40, 0x40, 0x20, 0x20, 0x80, 0x80}, 0x80FF4020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<uint8_t> bytes(c.bytes.size());
        writePixel(c.format, channelsOf(c.color), bytes.data());
        EXPECT_EQ(bytes, c.bytes);
        Channels read = readPixel(c.format, bytes.data());
        std::vector<uint8_t> argb(4);
        writePixel(D3DFMT_A8R8G8B8, read, argb.data());
        // A8R8G8B8 lies in memory with blue first and alpha last, so 0x20, 0x40, 0xFF, 0x80 make
        // 0x80FF4020.
        EXPECT_EQ(static_cast<D3DCOLOR>(argb[3] << 24 | argb[2] << 16 | argb[1] << 8 | argb[0]), c.readBack);
    }
}

} // namespace
} // namespace host::d3d9
