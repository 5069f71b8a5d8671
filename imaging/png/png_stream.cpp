/*
 * Turns short transfers on a Stream into library errors, so that callers need not check counts,
 * and writes 32-bit numbers highest byte first, whatever the machine's byte order: 13 becomes 00
 * 00 00 0D.
 */
#include "imaging/png/png_stream.h"

#include "foundation/core/errors.h"

namespace zt {

void readExact(Stream& stream, uint8_t* buffer, int32_t count) {
    if (readSome(stream, buffer, count) != count) raiseLibraryError<StreamReadError>();
}

void writeExact(Stream& stream, const uint8_t* buffer, int32_t count) {
    if (stream.writeFrom(buffer, count - 1, count) != count) raiseLibraryError<StreamWriteError>();
}

void writeUInt32BigEndian(Stream& stream, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    writeExact(stream, b, 4);
}

} // namespace zt
