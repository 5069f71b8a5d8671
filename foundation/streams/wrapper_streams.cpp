/*
 * Puts a page cache, a byte-range limit or an XOR over another stream, which each wrapper reaches
 * through a WrappedSource and releases at teardown. The page cache has its own position and seeks
 * the source just before it fills a page. The window and the XOR stream keep none and work
 * wherever the source stands, so other users of that source move them too. Reads checked by
 * Stream::read arrive in each wrapper's readBytes, which calls the source's own checked read.
 */
#include "foundation/streams/wrapper_streams.h"

#include <algorithm>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/fixed_texts.h"

namespace zt {

namespace {

constexpr int32_t minimumPageSize = 64;
constexpr int32_t defaultChunkSize = 32768;
constexpr int32_t smallestChunkSize = 256;
constexpr int32_t largestChunkSize = 0x100000;

} // namespace

void WrappedSource::release() {
    // A borrowed stream is left alive. Either way the pointer is gone afterwards, so the wrapper's
    // size, seek and transfers must not be used any more.
    if (owned) RefCountedObject::free(stream);
    stream = nullptr;
}

Ref<PageCachedStream> PageCachedStream::create(Stream* source, bool ownsSource, int32_t pageSize) {
    ZT_ASSERT(source != nullptr, "page cache without a source");
    ZT_ASSERT(pageSize > 0, "page cache with a page size of " + std::to_string(pageSize));
    return Ref<PageCachedStream>::adopt(new PageCachedStream(source, ownsSource, std::max(pageSize, minimumPageSize)));
}

void PageCachedStream::teardown() {
    source_.release();
    MemoryStream::teardown();
}

// With 64-byte pages a need of 200 goes 64, 128, 256 and gives four pageFill_ entries. New entries
// start at 0, meaning nothing has been read yet.
void PageCachedStream::grow(int64_t n) {
    if (cachedCapacity_ >= n) return;
    int64_t c = cachedCapacity_ == 0 ? pageSize_ : cachedCapacity_;
    while (c < n) c *= 2;
    // Doubling must not refuse a cache that still fits; a larger one raises in setSize.
    if (n <= maximumSize) c = std::min<int64_t>(c, maximumSize);
    // The qualified call sizes the cache; this class's own setSize would resize the source.
    MemoryStream::setSize(c);
    cachedCapacity_ = c;
    pageFill_.resize(static_cast<size_t>((c - 1) / pageSize_ + 1), 0);
}

void PageCachedStream::seek(int64_t position) {
    position = std::min(position, size());
    // MemoryStream::seek clamps to the cache's size, so the cache must reach the position first.
    // No source bytes are read here.
    grow(position);
    MemoryStream::seek(position);
}

// Fills the pages the range touches, then lets the memory stream copy from the cache. The result
// may be short before the end of the source; a further read goes on from there.
int32_t PageCachedStream::readBytes(uint8_t* buffer, int32_t offset, int32_t count) {
    int64_t start = position();
    int64_t wanted = std::min<int64_t>(count, size() - start);
    if (wanted <= 0) return 0;
    grow(start + wanted);
    const int64_t asked = wanted;
    int64_t page = start / pageSize_;
    int32_t within = static_cast<int32_t>(start - page * pageSize_);
    while (wanted > 0) {
        int32_t& fill = pageFill_[static_cast<size_t>(page)];
        // pageFill_ counts an unbroken run from the page's start, so filling resumes at fill, not
        // at the wanted position. With fill 10 and within 30, the source is read from byte 10 of
        // the page.
        if (fill - within <= 0 && fill < pageSize_) {
            int64_t at = page * pageSize_ + fill;
            int32_t room = static_cast<int32_t>(std::min<int64_t>(pageSize_ - fill, capacity() - at));
            source_.stream->seek(at);
            fill += source_.stream->read(mutableMemory(), static_cast<int32_t>(capacity()) - 1,
                                         static_cast<int32_t>(at), room);
        }
        int32_t offered = fill - within;
        if (offered <= 0) break;
        wanted -= offered;
        // The rest of a page the source left short is a gap, not data.
        if (fill < pageSize_) break;
        ++page;
        within = 0;
    }
    // A page can offer more than was wanted: 10 bytes from a full 64-byte page leave wanted at
    // -54, which counts as 0, so 10 are copied.
    return MemoryStream::readBytes(buffer, offset, static_cast<int32_t>(asked - std::max<int64_t>(wanted, 0)));
}

Ref<WindowStream> WindowStream::create(Stream* source, int64_t start, int64_t length, bool ownsSource) {
    ZT_ASSERT(source != nullptr, "window without a source");
    auto window = Ref<WindowStream>::adopt(new WindowStream(source, start, length, ownsSource));
    if (start < 0 || length < 0 || source->size() < start + length)
        raiseLibraryError<StreamError>(texts::windowOutsideSource);
    // Gives the transfer buffer its default size, which copyFrom needs even without a handler.
    window->setProgressHandler(nullptr, 0);
    window->seek(0);
    return window;
}

void WindowStream::teardown() {
    source_.release();
    Stream::teardown();
}

void WindowStream::setProgressHandler(StreamProgress handler, int32_t chunkSize) {
    progress_ = std::move(handler);
    // The requested chunk size matters only with a handler; without one it is ignored.
    chunkSize_ = progress_ ? std::clamp(chunkSize, smallestChunkSize, largestChunkSize) : defaultChunkSize;
    transferBuffer_.resize(static_cast<size_t>(chunkSize_));
}

void WindowStream::notify() {
    if (progress_) progress_(*this);
}

void WindowStream::seek(int64_t position) {
    // Position length_ is allowed as the end of the window. Others outside raise rather than being
    // clamped as in the memory streams.
    if (position < 0 || position > length_) raiseLibraryError<StreamError>(texts::windowSeekOutside);
    source_.stream->seek(start_ + position);
}

void WindowStream::setSize(int64_t) {
    raiseLibraryError<StreamError>(texts::windowFixedSize);
}

// The room left is worked out anew from the source's position on each pass, so move must advance
// the source. In a window of 100 at position 90, a count of 50 moves 10 and then stops.
template <typename Move> int32_t WindowStream::transfer(int32_t count, Move move) {
    int32_t done = 0;
    while (done < count) {
        int64_t left = length_ - position();
        if (left <= 0) break;
        int32_t n = static_cast<int32_t>(std::min<int64_t>({left, count - done, chunkSize_}));
        int32_t moved = move(done, n);
        // Called before the zero check, so a move that transfers nothing is reported too.
        notify();
        done += moved;
        if (moved == 0) break;
    }
    return done;
}

int32_t WindowStream::readBytes(uint8_t* buffer, int32_t offset, int32_t count) {
    // The highest index passed on is the last byte of this request, which is enough for the
    // source's own buffer check.
    return transfer(
        count, [&](int32_t at, int32_t n) { return source_.stream->read(buffer, offset + count - 1, offset + at, n); });
}

int32_t WindowStream::writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) {
    return transfer(count, [&](int32_t at, int32_t n) {
        return source_.stream->write(buffer, offset + count - 1, offset + at, n);
    });
}

int64_t WindowStream::copyFrom(Stream& other, int64_t count) {
    int64_t written = 0;
    while (count > 0) {
        int32_t n = other.readInto(transferBuffer_.data(), chunkSize_ - 1,
                                   static_cast<int32_t>(std::min<int64_t>(count, chunkSize_)));
        if (n == 0) break;
        notify();
        // The window's own write: clamped to the window and followed by the progress call.
        int32_t w = writeFrom(transferBuffer_.data(), chunkSize_ - 1, n);
        written += w;
        if (w < n) raiseLibraryError<StreamWriteError>();
        count -= n;
    }
    return written;
}

Ref<XorStream> XorStream::create(Stream* source, bool ownsSource, AnsiString key) {
    ZT_ASSERT(source != nullptr, "XOR stream without a source");
    ZT_ASSERT(!key.empty(), "XOR stream with an empty key");
    return Ref<XorStream>::adopt(new XorStream(source, ownsSource, std::move(key)));
}

void XorStream::teardown() {
    source_.release();
    Stream::teardown();
}

void XorStream::combine(uint8_t* bytes, int32_t n, int64_t p) const {
    const auto length = static_cast<int64_t>(key_.size());
    // Adding the length before the second remainder keeps the index non-negative: with a key of 3,
    // position 7 gives 1 and position -1 gives 2.
    auto k = static_cast<size_t>((p % length + length) % length);
    for (int32_t j = 0; j < n; ++j) {
        bytes[j] ^= static_cast<uint8_t>(key_[k]);
        if (++k == key_.size()) k = 0;
    }
}

int32_t XorStream::readBytes(uint8_t* buffer, int32_t offset, int32_t count) {
    // Taken before the read moves the source, because the key index belongs to the first byte
    // read.
    int64_t p = source_.stream->position();
    int32_t n = source_.stream->read(buffer, offset + count - 1, offset, count);
    combine(buffer + offset, n, p);
    return n;
}

int32_t XorStream::writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) {
    Bytes copy(buffer + offset, buffer + offset + count);
    combine(copy.data(), count, source_.stream->position());
    return source_.stream->writeFrom(copy.data(), count - 1, count);
}

} // namespace zt
