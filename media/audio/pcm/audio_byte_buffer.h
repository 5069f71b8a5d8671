#pragma once
// A growable byte buffer with the wave format of its contents, one per stage of decoding. It
// only grows, so that after the first chunks decoding allocates nothing; consuming moves what
// remains to the front instead of keeping a ring.
#include <cstdint>

#include "foundation/core/ref_counted_object.h"
#include "foundation/streams/stream.h"
#include "media/audio/format/wave_format.h"

namespace zt {

class AudioByteBuffer : public RefCountedObject {
public:
    // No memory yet; the format zeroed.
    AudioByteBuffer() = default;

    // Capacity += n; the contents stay. Raises std::bad_alloc when the memory cannot be had.
    void growBy(uint32_t n);
    uint32_t capacity() const { return capacity_; }
    uint32_t length() const { return length_; }
    uint32_t freeSpace() const { return capacity_ - length_; }
    uint8_t* data() { return data_; }
    uint8_t* writePointer() { return data_ + length_; }
    // For a producer that wrote at the write pointer: n must fit the free space.
    void addLength(uint32_t n);

    // Reads up to the free space, but not past limit, at the write pointer through the audio
    // stream manager. False when the stream's position is already past limit or nothing came.
    bool readFromStream(Stream& source, int64_t limit);
    // Moves all of other's bytes to the write pointer (other consumes them); true when there were
    // any. Less free space than other holds is a broken contract.
    bool append(AudioByteBuffer& other);
    // Drops the first n bytes (at most the length) and moves the rest to the front.
    void consume(uint32_t n);

    WaveFormat format{};

protected:
    void teardown() override;

private:
    uint8_t* data_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
};

} // namespace zt
