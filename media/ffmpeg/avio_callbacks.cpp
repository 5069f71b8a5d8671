/*
 * Translates FFmpeg's read and seek requests into calls on a Stream, and the outcomes into
 * FFmpeg's return codes. Both callbacks do their stream work inside one guard, which stores an
 * assertion failure in the source they share. The code that called FFmpeg has to call
 * raiseAvioFault afterwards for that failure to surface.
 */
#include "media/ffmpeg/avio_callbacks.h"

#include <cerrno>
#include <utility>

#include "foundation/core/assert.h"
#include "media/ffmpeg/ffmpeg_headers.h"

namespace zt {

namespace {

// Runs the stream call; an exception becomes AVERROR(EIO), and our own broken contract is kept.
template <typename Call> auto guarded(AvioSource& source, Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const AssertionFailure&) {
        // Only this kind is stored; other exceptions leave nothing behind but the error code.
        source.fault = std::current_exception();
    } catch (...) {
    }
    return AVERROR(EIO);
}

} // namespace

int avioReadCallback(void* opaque, uint8_t* buffer, int size) {
    AvioSource& source = *static_cast<AvioSource*>(opaque);
    if (size <= 0) return AVERROR(EINVAL);
    return guarded(source, [&]() -> int {
        const int32_t count = source.stream->readInto(buffer, size - 1, size);
        // A count of zero or below is reported as the end of the stream.
        return count > 0 ? count : AVERROR_EOF;
    });
}

int64_t avioSeekCallback(void* opaque, int64_t offset, int whence) {
    AvioSource& source = *static_cast<AvioSource*>(opaque);
    return guarded(source, [&]() -> int64_t {
        Stream& stream = *source.stream;
        int64_t base = 0;
        switch (whence) {
        case AVSEEK_SIZE: {
            const int64_t size = stream.size();
            return size >= 0 ? size : AVERROR(ENOSYS);
        }
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = stream.position();
            break;
        case SEEK_END:
            base = stream.size();
            if (base < 0) return AVERROR(ENOSYS);
            break;
        default:
            return AVERROR(EINVAL);
        }
        int64_t target = 0;
        // Position 100 with offset -150 gives -50 and is refused, as is a sum beyond 64 bits,
        // before the stream has moved.
        if (__builtin_add_overflow(base, offset, &target) || target < 0) return AVERROR(EINVAL);
        stream.seek(target);
        return stream.position();
    });
}

void raiseAvioFault(AvioSource& source) {
    if (source.fault) std::rethrow_exception(std::exchange(source.fault, nullptr));
}

} // namespace zt
