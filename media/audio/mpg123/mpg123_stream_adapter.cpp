/*
 * Serves the reads and seeks of libmpg123 from a Stream. A seek only moves position_; the next
 * read compares it with the stream's own position and seeks the stream if they differ, so cache
 * and source can be exchanged between calls. Both callbacks run inside guarded, which turns
 * exceptions into -1.
 */
#include "media/audio/mpg123/mpg123_stream_adapter.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "foundation/core/assert.h"

namespace zt {

namespace {

constexpr int32_t cachePageBytes = 0x8000;
constexpr int64_t failed = -1;

} // namespace

Mpg123StreamAdapter::Mpg123StreamAdapter(Stream* source)
    : source_(Ref<Stream>::share(source)) {}

template <typename Call> int64_t Mpg123StreamAdapter::guarded(Call call) {
    try {
        return call();
    } catch (const AssertionFailure&) {
        // Only an assertion is kept, and a later one replaces one not yet raised; other exceptions
        // leave nothing but the -1.
        fault_ = std::current_exception();
    } catch (...) {
    }
    return failed;
}

int64_t Mpg123StreamAdapter::read(void* buffer, std::size_t count) {
    return guarded([&]() -> int64_t {
        Stream* stream = cache_ ? cache_.get() : source_.get();
        if (!stream) return 0;
        if (stream->position() != position_) stream->seek(position_);
        const auto wanted = static_cast<int32_t>(std::min<std::size_t>(count, std::numeric_limits<int32_t>::max()));
        // Leaves before readInto, which would otherwise be given -1 as its second argument.
        if (wanted == 0) return 0;
        const int32_t got = stream->readInto(static_cast<uint8_t*>(buffer), wanted - 1, wanted);
        // If readInto throws, position_ stays put and the next read seeks the stream back to it.
        position_ += got;
        return got;
    });
}

int64_t Mpg123StreamAdapter::lseek(int64_t offset, int whence) {
    return guarded([&]() -> int64_t {
        if (!source_) return failed;
        const int64_t size = source_->size();
        int64_t target = 0;
        switch (whence) {
        case 0:
            target = offset;
            break;
        case 1:
            target = position_ + offset;
            break;
        case 2:
            if (size < 0) return failed;
            target = size + offset;
            break;
        default:
            return failed;
        }
        target = std::max<int64_t>(target, 0);
        // With a size of 1000, offset -128 from the end gives 872 and offset 5000 from the start
        // gives 1000. An unknown size leaves only the lower bound.
        if (size >= 0) target = std::min(target, size);
        position_ = target;
        return position_;
    });
}

void Mpg123StreamAdapter::enableCache() {
    if (!source_ || cache_) return;
    cache_ = PageCachedStream::create(Ref<Stream>(source_).detach(), true, cachePageBytes);
}

void Mpg123StreamAdapter::dropCache() {
    cache_.reset();
}

void Mpg123StreamAdapter::raisePendingFault() {
    // Emptied before the throw, so each fault is raised once.
    if (fault_) std::rethrow_exception(std::exchange(fault_, nullptr));
}

void Mpg123StreamAdapter::teardown() {
    cache_.reset();
    source_.reset();
    RefCountedObject::teardown();
}

} // namespace zt
