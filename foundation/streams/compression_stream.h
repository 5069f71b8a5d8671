#pragma once
// Deflate data decompressed over zlib: read-only streams that inflate their source on demand, a
// one-pass raw inflater from one stream into another, and the thin zlib binding that the PNG
// codec shares.
#include <zlib.h>

#include <cstdint>
#include <exception>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"

namespace zt {

// A zlib failure, or an operation a decompressing stream does not support.
class ZlibStreamError : public Exception {
public:
    using Exception::Exception;
};

// Forwarders to zlib's inflate functions; each returns zlib's result.
int callInflateInit(z_streamp stream, const char* version, int recordSize);
int callInflateInit2(z_streamp stream, int windowBits, const char* version, int recordSize);
int callInflateBackInit(z_streamp stream, int windowBits, unsigned char* window, const char* version, int recordSize);
int callInflateBack(z_streamp stream, in_func input, void* inputContext, out_func output, void* outputContext);
int callInflateBackEnd(z_streamp stream);
int callInflate(z_streamp stream, int flush);
int callInflateEnd(z_streamp stream);
int callInflateReset(z_streamp stream);

// zlib's allocation callbacks, on the program's heap; every stream record made here uses them.
void* zlibAlloc(void* opaque, unsigned items, unsigned size);
void zlibFree(void* opaque, void* address);
// The zlib version the program is built for, as zlib's initialisation functions expect it.
const char* zlibVersionText();
// Raises ZlibStreamError with zlib's own text for a negative code; returns other codes unchanged.
int checkZlibResult(int code);

// A read-only stream over compressed data in source, which it does not own and which must
// outlive it. The source may be moved by others between reads: each read puts it back first.
class ZlibStreamBase : public Stream {
public:
    void setProgress(StreamProgress progress) { progress_ = std::move(progress); }

protected:
    explicit ZlibStreamBase(Stream& source);
    virtual void doProgress();
    // Prepares the zlib stream record.
    virtual void initZlib() = 0;

    Stream& source_;
    // Where the source must stand for the next refill.
    int64_t sourcePosition_;
    // Where the compressed data begins.
    int64_t startPosition_;

private:
    StreamProgress progress_;
};

// zlib-format data (with its header and checksum).
class InflateStream : public ZlibStreamBase {
public:
    static Ref<InflateStream> create(Stream& source);

    // The bytes produced so far.
    int64_t position() override;
    // seekTo (position, from the beginning).
    void seek(int64_t position) override;
    // Always -1: the size is not known before the end.
    int64_t size() override { return -1; }
    void setSize(int64_t size) override;
    // Origin 0 beginning, 1 current, 2 end; returns the new position. Only to 0 (starting over),
    // forwards (decompressing and dropping) or, with origin 2 and offset 0, to the end; anything
    // else raises ZlibStreamError.
    int64_t seekTo(int64_t offset, int origin);

protected:
    explicit InflateStream(Stream& source)
        : ZlibStreamBase(source) {}
    void teardown() override;
    void initZlib() override;
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override;
    template <typename T> static Ref<T> initialised(T* stream);

    z_stream zlib_{};

private:
    // Reads and drops distance bytes, each piece arriving whole, else StreamReadError.
    void skipForward(int64_t distance);

    static constexpr int32_t inputSize = 65536;
    int lastResult_ = Z_OK;
    uint8_t input_[inputSize];
};

// Raw deflate data (no header) of a size the container knows.
class RawInflateStream : public InflateStream {
public:
    static Ref<RawInflateStream> create(Stream& source, int64_t uncompressedSize);
    // Seeking to the position sought last does nothing.
    void seek(int64_t position) override;
    int64_t uncompressedSize() const { return uncompressedSize_; }
    int64_t lastSought() const { return lastSought_; }

protected:
    RawInflateStream(Stream& source, int64_t uncompressedSize)
        : InflateStream(source)
        , uncompressedSize_(uncompressedSize) {}
    void initZlib() override;

private:
    int64_t uncompressedSize_;
    int64_t lastSought_ = 0;
};

// Inflates raw deflate data from one stream into another in one pass (inflateStreamToStream).
class RawInflater : public RefCountedObject {
public:
    static Ref<RawInflater> create() { return Ref<RawInflater>::adopt(new RawInflater); }
    void setProgress(StreamProgress progress) { progress_ = std::move(progress); }

private:
    friend void inflateStreamToStream(RawInflater& inflater, Stream& source, Stream& destination);
    RawInflater() = default;
    static unsigned pullInput(void* self, unsigned char** input);
    static int pushOutput(void* self, unsigned char* output, unsigned length);
    void notify();

    static constexpr int32_t bufferSize = 32768;
    z_stream zlib_{};
    Stream* source_ = nullptr;
    Stream* destination_ = nullptr;
    StreamProgress progress_;
    Bytes input_;
    Bytes window_;
    // An exception raised by a stream inside zlib's callbacks, carried past zlib's C frames.
    std::exception_ptr failure_;
};

// Raises ZlibStreamError for damaged data or a destination that takes fewer bytes than offered;
// exceptions of the two streams pass through.
void inflateStreamToStream(RawInflater& inflater, Stream& source, Stream& destination);

} // namespace zt
