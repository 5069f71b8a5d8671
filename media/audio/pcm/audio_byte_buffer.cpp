/*
 * Holds the bytes between decoding stages in one block that is filled at the end and consumed from
 * the front. Producers first make room with growBy, then write through readFromStream, append, or
 * the write pointer followed by addLength. The length never passes the capacity.
 */
#include "media/audio/pcm/audio_byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/core/assert.h"
#include "media/audio/streams/audio_stream_manager.h"

namespace zt {

void AudioByteBuffer::growBy(uint32_t n) {
    ZT_ASSERT(n <= UINT32_MAX - capacity_, "audio buffer grown past 4 GiB");
    // Growing an empty buffer by nothing would ask realloc for zero bytes, whose null result could
    // pass for a failure.
    if (n == 0) return;
    // Kept apart from data_ so that a failure leaves the old block owned and intact. Success may
    // move the block, which makes earlier data and write pointers invalid.
    auto* grown = static_cast<uint8_t*>(std::realloc(data_, capacity_ + n));
    if (!grown) throw std::bad_alloc();
    data_ = grown;
    capacity_ += n;
}

void AudioByteBuffer::addLength(uint32_t n) {
    ZT_ASSERT(n <= freeSpace(), "audio buffer length past its capacity");
    length_ += n;
}

bool AudioByteBuffer::readFromStream(Stream& source, int64_t limit) {
    AudioStreamManager& manager = audioStreamManager();
    const int64_t remaining = limit - manager.tell(source);
    if (remaining < 0) return false;
    // With 4096 bytes free, position 1000 and limit 1500, this asks for 500. The INT32_MAX bound
    // keeps the cast positive.
    const auto wanted = static_cast<int32_t>(std::min<int64_t>({freeSpace(), remaining, INT32_MAX}));
    const int32_t got = manager.read(source, writePointer(), wanted);
    length_ += static_cast<uint32_t>(std::max(got, 0));
    return got > 0;
}

bool AudioByteBuffer::append(AudioByteBuffer& other) {
    ZT_ASSERT(freeSpace() >= other.length_, "audio buffer appended to without room");
    const uint32_t n = other.length_;
    if (n > 0) std::memcpy(writePointer(), other.data_, n);
    length_ += n;
    other.consume(n);
    return n > 0;
}

void AudioByteBuffer::consume(uint32_t n) {
    n = std::min(n, length_);
    length_ -= n;
    // The ranges may overlap, hence memmove: dropping 4 of 10 bytes moves 6 forward by 4.
    if (n > 0 && length_ > 0) std::memmove(data_, data_ + n, length_);
}

void AudioByteBuffer::teardown() {
    std::free(data_);
    data_ = nullptr;
    RefCountedObject::teardown();
}

} // namespace zt
