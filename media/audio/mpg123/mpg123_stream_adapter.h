#pragma once
// libmpg123 reads and seeks an MP3 source through this adapter's two callbacks, outside the
// audio stream manager's lock. It keeps the position libmpg123 believes it is at and moves the
// stream only when a read finds the stream elsewhere. During the length scan a page cache of
// 32 KiB pages stands in front of the source, so that libmpg123's small reads do not each reach
// it. Nothing may unwind into libmpg123: the callbacks catch every exception and answer -1, and
// keep a broken contract of ours for raisePendingFault once libmpg123 has returned.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/wrapper_streams.h"

namespace zt {

class Mpg123StreamAdapter : public RefCountedObject {
public:
    // Holds a reference to the source.
    explicit Mpg123StreamAdapter(Stream* source);

    // Up to count bytes at the position, from the cache while there is one; -1 when the stream
    // fails.
    int64_t read(void* buffer, std::size_t count);
    // Whence 0 from the start, 1 from the position, 2 from the end (the C library's SEEK_END);
    // the new position, kept within 0..size. -1, without moving, for another whence, a size
    // that is not known for whence 2, or a failing stream.
    int64_t lseek(int64_t offset, int whence);
    int64_t position() const { return position_; }

    // A page cache over the source, until dropCache.
    void enableCache();
    void dropCache();
    bool cached() const { return static_cast<bool>(cache_); }

    // Raises the broken contract a callback met, if any, and forgets it.
    void raisePendingFault();

protected:
    void teardown() override;

private:
    // Runs the call; -1 for any exception, an assertion kept.
    template <typename Call> int64_t guarded(Call call);

    Ref<Stream> source_;
    Ref<PageCachedStream> cache_;
    int64_t position_ = 0;
    std::exception_ptr fault_;
};

} // namespace zt
