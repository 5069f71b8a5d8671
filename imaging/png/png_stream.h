#pragma once
// The stream transfers of the PNG codec: reads that may come up short, and exact reads and
// writes of raw bytes and big-endian numbers.
#include <cstdint>

#include "foundation/streams/stream.h"

namespace zt {

// Up to count bytes; fewer (0 at the end) when the data runs out.
inline int32_t readSome(Stream& stream, uint8_t* buffer, int32_t count) {
    return stream.readInto(buffer, count - 1, count);
}
// A short read raises StreamReadError, a short write StreamWriteError.
void readExact(Stream& stream, uint8_t* buffer, int32_t count);
void writeExact(Stream& stream, const uint8_t* buffer, int32_t count);
inline uint32_t readUInt32BigEndian(Stream& stream) {
    return static_cast<uint32_t>(stream.readInt32BigEndian());
}
void writeUInt32BigEndian(Stream& stream, uint32_t value);

} // namespace zt
