#pragma once
// Deflate data decompressed over zlib: read-only streams that inflate their source on demand and
// a one-pass raw inflater from one stream into another. zlib stays inside: its records live
// behind ZlibRecord, and the thin binding the PNG codec shares is foundation/streams/zlib_binding.h.
#include <cstdint>
#include <exception>
#include <memory>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"

namespace zt {

// zlib's stream record, defined where zlib is included.
struct ZlibRecord;

// A zlib failure (damaged compressed data), or an operation a decompressing stream does not support.
class ZlibStreamError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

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
    explicit InflateStream(Stream& source);
    ~InflateStream() override;
    void teardown() override;
    void initZlib() override;
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override;
    template <typename T> static Ref<T> initialised(T* stream);

    std::unique_ptr<ZlibRecord> zlib_;

private:
    // Reads and drops distance bytes, each piece arriving whole, else StreamReadError.
    void skipForward(int64_t distance);

    static constexpr int32_t inputSize = 65536;
    // zlib's result of the last inflate call (0, Z_OK, at first).
    int lastResult_ = 0;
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
    RawInflater();
    ~RawInflater() override;
    static unsigned pullInput(void* self, unsigned char** input);
    static int pushOutput(void* self, unsigned char* output, unsigned length);
    void notify();

    static constexpr int32_t bufferSize = 32768;
    std::unique_ptr<ZlibRecord> zlib_;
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
