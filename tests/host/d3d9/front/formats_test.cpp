/*
 * Checks the pure size arithmetic behind vertices and pixel memory: bytes per vertex from its
 * format bits, vertices per primitive count, row pitch, mip level counts and level sides. The
 * functions are called directly, without a device, mainly over tables of inputs and expected
 * results. Zero, or a null store, is the answer expected for input that is refused.
 */
#include "host/d3d9/front/formats.h"

#include <gtest/gtest.h>

namespace host::d3d9 {
namespace {

TEST(VertexFormats, StridesOfTheAcceptedBits) {
    struct Case {
        DWORD fvf;
        UINT stride;
    };
    // The strides add up by part: 12 bytes for a position, 12 for a normal, 4 for a colour and 8
    // for a coordinate set. The longest case is 12 + 12 + 4 + 4 + 8 * 8 = 96.
    const Case cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 16},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, 32},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX8, 96},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZ | D3DFVF_SPECULAR, 16},
        // Without a position, with other positions, point sizes, nine sets or coordinate sizes.
        {D3DFVF_DIFFUSE, 0},
        {D3DFVF_XYZRHW, 0},
        {D3DFVF_XYZ | D3DFVF_PSIZE, 0},
        {D3DFVF_XYZ | 0x900, 0},
        {D3DFVF_XYZ | D3DFVF_TEX1 | 0x10000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fvfStride(c.fvf), c.stride) << std::hex << c.fvf;
}

TEST(VertexFormats, VerticesPerPrimitiveType) {
    struct Case {
        D3DPRIMITIVETYPE type;
        UINT count;
        UINT vertices;
    };
    // Strips and fans share vertices, so 5 strip lines need 6 and 3 fan triangles need 5. No
    // primitives need no vertices, and types outside the enumeration give 0.
    const Case cases[] = {
        {D3DPT_POINTLIST, 5, 5},
        {D3DPT_LINELIST, 5, 10},
        {D3DPT_LINESTRIP, 5, 6},
        {D3DPT_TRIANGLELIST, 2, 6},
        {D3DPT_TRIANGLESTRIP, 2, 4},
        {D3DPT_TRIANGLEFAN, 3, 5},
        {D3DPT_TRIANGLELIST, 0, 0},
        {0, 2, 0},
        {7, 2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(verticesOf(c.type, c.count), c.vertices) << c.type << " " << c.count;
}

TEST(PixelStores, RowsAlignAndChainsEndAtOne) {
    struct Case {
        D3DFORMAT format;
        UINT width;
        UINT pitch;
    };
    // Rows round up to 4 bytes: three 2-byte pixels take 6, so the pitch is 8.
    const Case cases[] = {{D3DFMT_L8, 5, 8},
                          {D3DFMT_L8, 8, 8},
                          {D3DFMT_R5G6B5, 3, 8},
                          {D3DFMT_A8R8G8B8, 3, 12},
                          {D3DFMT_A16B16G16R16, 3, 24}};
    for (const Case& c : cases) {
        auto store = makePixelStore(c.format, 0, D3DPOOL_SYSTEMMEM, c.width, 3);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->rowPitch, c.pitch) << c.format;
        EXPECT_EQ(store->bytes.size(), 3u * c.pitch);
        EXPECT_EQ(pixelBytes(c.format, c.width, 3), 3u * c.pitch);
    }
    EXPECT_EQ(fullChainLevels(1, 1), 1u);
    EXPECT_EQ(fullChainLevels(8, 8), 4u);
    EXPECT_EQ(fullChainLevels(5, 3), 3u);
    // Depth counts too: 16, 8, 4, 2, 1.
    EXPECT_EQ(fullChainLevels(2, 2, 16), 5u);
    EXPECT_EQ(levelSide(5, 2), 1u);
    // A shift by 40 exceeds a 32-bit side, yet the answer must still be 1.
    EXPECT_EQ(levelSide(5, 40), 1u);
    // At 8 bytes a pixel this row is 2^32 bytes, more than 32 bits hold.
    EXPECT_EQ(makePixelStore(D3DFMT_A16B16G16R16, 0, D3DPOOL_SYSTEMMEM, 0x20000000, 4), nullptr);
}

} // namespace
} // namespace host::d3d9
