/*
 * Shifts positions by a fixed offset and passes the bytes straight to the inner stream, whose
 * position is the only one kept: with offset 44, position 0 here is 44 there.
 */
#include "media/audio/streams/offset_stream.h"

#include "foundation/core/assert.h"

namespace zt {

Ref<OffsetStream> OffsetStream::create(Stream* inner, int32_t offset) {
    ZT_ASSERT(inner != nullptr, "offset stream without an inner stream");
    Ref<OffsetStream> stream = Ref<OffsetStream>::adopt(new OffsetStream(inner, offset));
    inner->seek(offset);
    return stream;
}

void OffsetStream::setSize(int64_t) {
    ZT_FAIL("the size of an offset stream cannot be set");
}

int32_t OffsetStream::readBytes(uint8_t* buffer, int32_t offset, int32_t count) {
    // The second argument is the last buffer index used: offset 10 and count 20 give 29.
    return inner_->read(buffer, offset + count - 1, offset, count);
}

int32_t OffsetStream::writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) {
    return inner_->write(buffer, offset + count - 1, offset, count);
}

} // namespace zt
