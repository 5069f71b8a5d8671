#pragma once
// The byte stream the PNG codec reads and writes. It is a narrow seam over the program's
// streams: the codec needs reads that may come up short, exact reads and writes, positions
// and the size (-1 when unknown).
#include <cstdint>

#include "foundation/types.h"

namespace zt {

class PngStream {
public:
    virtual ~PngStream() = default;
    // Up to count bytes; fewer (0 at the end) when the data runs out.
    virtual int32_t read(uint8_t* buffer, int32_t count) = 0;
    // The bytes taken (fewer than count when the stream cannot take them).
    virtual int32_t write(const uint8_t* buffer, int32_t count) = 0;
    virtual int64_t position() = 0;
    virtual void seek(int64_t position) = 0;
    virtual int64_t size() = 0;
};

// A stream over a growable byte array; seeks are clamped to 0 ... size.
class PngMemoryStream : public PngStream {
public:
    PngMemoryStream() = default;
    explicit PngMemoryStream(Bytes bytes) : bytes_(std::move(bytes)) {}
    int32_t read(uint8_t* buffer, int32_t count) override;
    int32_t write(const uint8_t* buffer, int32_t count) override;
    int64_t position() override { return position_; }
    void seek(int64_t position) override;
    int64_t size() override { return static_cast<int64_t>(bytes_.size()); }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t position_ = 0;
};

// Exact transfers: a short read raises StreamReadError, a short write StreamWriteError.
void readExact(PngStream& stream, uint8_t* buffer, int32_t count);
void writeExact(PngStream& stream, const uint8_t* buffer, int32_t count);
uint32_t readUInt32BigEndian(PngStream& stream);
void writeUInt32BigEndian(PngStream& stream, uint32_t value);

} // namespace zt
