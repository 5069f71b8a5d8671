/*
 * Keeps a byte array in memory as a stream for the PNG codec and builds exact and big-endian
 * transfers on the virtual read and write of any PngStream. Reads and writes share one position.
 */
#include "imaging/png_stream.h"

#include <algorithm>
#include <cstring>

#include "foundation/errors.h"

namespace zt {

int32_t PngMemoryStream::read(uint8_t* buffer, int32_t count) {
    // position_ stays within 0 ... size, so this subtraction cannot wrap; a negative count reads
    // nothing.
    const std::size_t n = std::min<std::size_t>(count > 0 ? count : 0, bytes_.size() - position_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
}

int32_t PngMemoryStream::write(const uint8_t* buffer, int32_t count) {
    if (count <= 0) return 0;
    // Writing inside the array overwrites, and only the excess grows it: 4 bytes at position 8 of
    // 10 give a size of 12.
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

void PngMemoryStream::seek(int64_t position) {
    position_ = static_cast<std::size_t>(std::clamp<int64_t>(position, 0, size()));
}

void readExact(PngStream& stream, uint8_t* buffer, int32_t count) {
    if (stream.read(buffer, count) != count) raiseLibraryError<StreamReadError>();
}

void writeExact(PngStream& stream, const uint8_t* buffer, int32_t count) {
    if (stream.write(buffer, count) != count) raiseLibraryError<StreamWriteError>();
}

uint32_t readUInt32BigEndian(PngStream& stream) {
    uint8_t b[4];
    readExact(stream, b, 4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

void writeUInt32BigEndian(PngStream& stream, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    writeExact(stream, b, 4);
}

} // namespace zt
