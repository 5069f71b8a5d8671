#pragma once
// Unaligned values in byte buffers: little-endian unless the name says otherwise.
#include <cstdint>
#include <cstring>

namespace zt {

// In the processor's own order, for pixel words; inline, as the pixel loops call them per pixel.
inline uint32_t loadUInt32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void storeUInt32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

int32_t readInt32At(const uint8_t* bytes, int32_t offset);
int64_t readInt64At(const uint8_t* bytes, int32_t offset);
float readFloatAt(const uint8_t* bytes, int32_t offset);
void writeInt32At(int32_t value, uint8_t* bytes, int32_t offset);
void writeFloatAt(float value, uint8_t* bytes, int32_t offset);
// Byte 0 is the most significant.
int32_t readBigEndianInt32At(const uint8_t* bytes, int32_t offset);
bool bytesEqual(const void* a, const void* b, int32_t length);

} // namespace zt
