#pragma once
// The two callbacks through which FFmpeg reads the program's own streams. FFmpeg is C: nothing
// may unwind through its frames, so both callbacks catch every exception and answer with an
// FFmpeg error instead. A broken contract of ours is kept and raised again by the caller once
// FFmpeg has returned, so that it is not lost.
#include <cstdint>
#include <exception>

#include "foundation/streams/stream.h"

namespace zt {

// What FFmpeg's I/O context is given as its opaque value.
struct AvioSource {
    Stream* stream = nullptr;
    // An AssertionFailure met inside a callback.
    std::exception_ptr fault;
};

// Up to size bytes from the stream into the buffer; the count read, AVERROR_EOF at the end
// (FFmpeg 5 takes no 0), AVERROR(EIO) when the stream raises.
int avioReadCallback(void* source, uint8_t* buffer, int size);
// whence 0, 1, 2: seeks to offset from the start, the position or the end and answers the new
// position; AVSEEK_SIZE: the stream size, the position unchanged. AVERROR(EINVAL) for another
// whence or a target before the start, AVERROR(ENOSYS) where the size is unknown, AVERROR(EIO)
// when the stream raises.
int64_t avioSeekCallback(void* source, int64_t offset, int whence);

// Raises the fault a callback kept, if any, and forgets it.
void raiseAvioFault(AvioSource& source);

} // namespace zt
