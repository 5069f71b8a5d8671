/*
 * Reads and writes numbers byte by byte with shifts, so the result depends neither on the
 * machine's byte order nor on the alignment of the address. The wider and floating-point forms are
 * built on the 32-bit ones, and offsets are not checked against any length.
 */
#include "foundation/core/byte_order.h"

#include <bit>
#include <cstring>

namespace zt {

int32_t readInt32At(const uint8_t* bytes, int32_t offset) {
    const uint8_t* p = bytes + offset;
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // shift into the sign of an int. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int64_t readInt64At(const uint8_t* bytes, int32_t offset) {
    // Kept unsigned, as a negative low half would sign-extend and overwrite the high half.
    const auto low = static_cast<uint32_t>(readInt32At(bytes, offset));
    const auto high = static_cast<uint32_t>(readInt32At(bytes, offset + 4));
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

float readFloatAt(const uint8_t* bytes, int32_t offset) {
    return std::bit_cast<float>(static_cast<uint32_t>(readInt32At(bytes, offset)));
}

void writeInt32At(int32_t value, uint8_t* bytes, int32_t offset) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void writeFloatAt(float value, uint8_t* bytes, int32_t offset) {
    writeInt32At(std::bit_cast<int32_t>(value), bytes, offset);
}

int32_t readBigEndianInt32At(const uint8_t* bytes, int32_t offset) {
    const uint8_t* p = bytes + offset;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]));
}

bool bytesEqual(const void* a, const void* b, int32_t length) {
    // A length of zero or less counts as equal without reading either pointer.
    return length <= 0 || std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
}

} // namespace zt
