/*
 * Reads and writes integers and floats at unaligned offsets of small byte arrays, pinning the byte
 * order of each helper.
 */
#include "foundation/core/byte_order.h"

#include <gtest/gtest.h>

#include "foundation/core/types.h"

namespace zt {
namespace {

TEST(ByteBuffers, LittleAndBigEndianValues) {
    const uint8_t bytes[] = {0xFF, 0x00, 0x00, 0x20, 0x00, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    // Bytes 1 to 4 are 00 00 20 00, which is 0x2000 when the highest byte comes first.
    EXPECT_EQ(readBigEndianInt32At(bytes, 1), 8192);
    EXPECT_EQ(readInt32At(bytes, 5), 0x12345678);
    EXPECT_EQ(readInt64At(bytes, 5), static_cast<int64_t>(0x9ABCDEF012345678ULL));
    EXPECT_EQ(readInt32At(bytes, 0), 0x200000FF);
    uint8_t out[7] = {};
    writeInt32At(-2, out, 1);
    EXPECT_EQ(Bytes(out, out + 7), Bytes({0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0}));
    writeFloatAt(1.0f, out, 3);
    EXPECT_EQ(Bytes(out + 3, out + 7), Bytes({0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(readFloatAt(out, 3), 1.0f);
    EXPECT_TRUE(bytesEqual(bytes + 1, bytes + 2, 1));
    // The second pair differs, 00 against 20.
    EXPECT_FALSE(bytesEqual(bytes + 1, bytes + 2, 2));
    EXPECT_TRUE(bytesEqual(bytes, bytes + 1, 0));
}

} // namespace
} // namespace zt
