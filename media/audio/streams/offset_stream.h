#pragma once
// A stream whose byte 0 lies at an offset inside another stream: MP3 data inside a WAV file,
// read as if it were a plain MP3 file.
#include <cstdint>

#include "foundation/streams/stream.h"

namespace zt {

class OffsetStream : public Stream {
public:
    // Seeks the inner stream to offset. The inner stream is not freed with this one: it goes
    // back through AudioStreamManager::closeStream.
    static Ref<OffsetStream> create(Stream* inner, int32_t offset);

    Stream* inner() const { return inner_; }
    int32_t offset() const { return offset_; }

    int64_t position() override { return inner_->position() - offset_; }
    void seek(int64_t position) override { inner_->seek(position + offset_); }
    int64_t size() override { return inner_->size() - offset_; }
    // A broken contract: the window has the size of what lies behind the offset.
    void setSize(int64_t size) override;

protected:
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override;

private:
    OffsetStream(Stream* inner, int32_t offset)
        : inner_(inner)
        , offset_(offset) {}

    Stream* inner_;
    int32_t offset_;
};

} // namespace zt
