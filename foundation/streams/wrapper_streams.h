#pragma once
// Streams over another stream: a page cache that lets a decoder seek back in a slow or
// forward-only source, a window onto a byte range of a container, and a repeating-key XOR.
#include <cstdint>
#include <vector>

#include "foundation/streams/stream.h"

namespace zt {

// The stream a wrapper works on, freed with the wrapper when it was handed over.
struct WrappedSource {
    Stream* stream;
    bool owned;
    void release();
};

// Keeps what it has read from its source in memory, page by page; the memory stream is the
// cache and its position the stream's position. Writes change only the cache.
class PageCachedStream : public MemoryStream {
public:
    // A page size below 64 becomes 64; a null source or a page size of 0 or less is an
    // assertion failure.
    static Ref<PageCachedStream> create(Stream* source, bool ownsSource, int32_t pageSize);

    int64_t size() override { return source_.stream->size(); }
    void setSize(int64_t size) override { source_.stream->setSize(size); }
    // Never past the end of the source.
    void seek(int64_t position) override;
    int32_t pageSize() const { return pageSize_; }

protected:
    void teardown() override;
    // Returns only bytes the source really delivered.
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override;

private:
    PageCachedStream(Stream* source, bool ownsSource, int32_t pageSize)
        : source_{source, ownsSource}
        , pageSize_(pageSize) {}
    // Makes the cache hold at least n bytes, doubling from one page.
    void grow(int64_t n);

    WrappedSource source_;
    int32_t pageSize_;
    int64_t cachedCapacity_ = 0;
    // Per page, how many of its bytes have been read from the source.
    std::vector<int32_t> pageFill_;
};

// The bytes start..start + length of its source as a stream of their own. It keeps no position:
// it moves the source's, so two windows on one source seek before each use. Transfers go in
// chunks, with the progress handler called after each.
class WindowStream : public Stream {
public:
    // Raises StreamError when the source is shorter than start + length.
    static Ref<WindowStream> create(Stream* source, int64_t start, int64_t length, bool ownsSource);
    // With a handler the chunk size is clamped to 256..1 MiB; without one it is 32 KiB.
    void setProgressHandler(StreamProgress handler, int32_t chunkSize);
    int32_t chunkSize() const { return chunkSize_; }
    const StreamProgress& progressHandler() const { return progress_; }

    int64_t position() override { return source_.stream->position() - start_; }
    // Raises StreamError outside 0..length.
    void seek(int64_t position) override;
    int64_t size() override { return length_; }
    // Raises StreamError: a window has the size it was made with.
    void setSize(int64_t size) override;
    // Writes at the source's position, not past the window's end: a copy that does not fit
    // raises StreamWriteError once the window is full.
    int64_t copyFrom(Stream& other, int64_t count) override;

protected:
    void teardown() override;
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override;
    // Bytes that would pass the window's end are not written.
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override;

private:
    WindowStream(Stream* source, int64_t start, int64_t length, bool ownsSource)
        : source_{source, ownsSource}
        , start_(start)
        , length_(length) {}
    // Moves up to count bytes in chunks inside the window with move (offset, count) -> moved,
    // stopping when it moves nothing.
    template <typename Move> int32_t transfer(int32_t count, Move move);
    void notify();

    WrappedSource source_;
    int64_t start_;
    int64_t length_;
    StreamProgress progress_;
    int32_t chunkSize_ = 0;
    Bytes transferBuffer_;
};

// Every byte read or written is combined with key[(source position) mod key length].
class XorStream : public Stream {
public:
    // A null source or an empty key is an assertion failure.
    static Ref<XorStream> create(Stream* source, bool ownsSource, AnsiString key);

    int64_t position() override { return source_.stream->position(); }
    void seek(int64_t position) override { source_.stream->seek(position); }
    int64_t size() override { return source_.stream->size(); }
    void setSize(int64_t size) override { source_.stream->setSize(size); }

protected:
    void teardown() override;
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override;
    // Writes a combined copy: the caller's buffer is not changed.
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override;

private:
    XorStream(Stream* source, bool ownsSource, AnsiString key)
        : source_{source, ownsSource}
        , key_(std::move(key)) {}
    // Combines n bytes that stand at source position p.
    void combine(uint8_t* bytes, int32_t n, int64_t p) const;

    WrappedSource source_;
    AnsiString key_;
};

} // namespace zt
