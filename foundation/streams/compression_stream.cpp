/*
 * Inflates compressed data with zlib, either on demand as a stream is read or in one pass from one
 * stream to another. The reading streams are built first and get their zlib state from initZlib;
 * after that, reads refill input_ from the source and let zlib write straight into the caller's
 * buffer. Seeking is simulated by starting over or by inflating and dropping bytes. The one-pass
 * form hands control to zlib, which calls back for input and output.
 */
#include "foundation/streams/compression_stream.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/fixed_texts.h"
#include "foundation/streams/zlib_binding.h"

namespace zt {

int callInflateInit(z_streamp stream, const char* version, int recordSize) {
    return inflateInit_(stream, version, recordSize);
}

int callInflateInit2(z_streamp stream, int windowBits, const char* version, int recordSize) {
    return inflateInit2_(stream, windowBits, version, recordSize);
}

int callInflateBackInit(z_streamp stream, int windowBits, unsigned char* window, const char* version, int recordSize) {
    return inflateBackInit_(stream, windowBits, window, version, recordSize);
}

int callInflateBack(z_streamp stream, in_func input, void* inputContext, out_func output, void* outputContext) {
    return inflateBack(stream, input, inputContext, output, outputContext);
}

int callInflateBackEnd(z_streamp stream) {
    return inflateBackEnd(stream);
}
int callInflate(z_streamp stream, int flush) {
    return inflate(stream, flush);
}
int callInflateEnd(z_streamp stream) {
    return inflateEnd(stream);
}
int callInflateReset(z_streamp stream) {
    return inflateReset(stream);
}

void* zlibAlloc(void*, unsigned items, unsigned size) {
    return std::calloc(items, size);
}
void zlibFree(void*, void* address) {
    std::free(address);
}

const char* zlibVersionText() {
    return ZLIB_VERSION;
}

// Zero and positive codes are returned, since values such as Z_STREAM_END are outcomes the callers
// test for; negative codes become exceptions.
int checkZlibResult(int code) {
    if (code >= 0) return code;
    // zlib's message table has ten entries, for the codes 2 down to -7.
    if (code < Z_NEED_DICT - 9) throw ZlibStreamError(texts::zlibUnknownError);
    throw ZlibStreamError(zError(code));
}

namespace {

// zlib's init calls read the allocator fields, so this has to run before them. The matching pair
// zlibAlloc and zlibFree must be changed together.
void prepareRecord(z_stream& zlib) {
    zlib.next_in = nullptr;
    zlib.avail_in = 0;
    zlib.zalloc = zlibAlloc;
    zlib.zfree = zlibFree;
    zlib.opaque = nullptr;
}

constexpr int32_t skipPiece = 8192;

} // namespace

ZlibStreamBase::ZlibStreamBase(Stream& source)
    : source_(source)
    , sourcePosition_(source.position())
    , startPosition_(sourcePosition_) {}

void ZlibStreamBase::doProgress() {
    if (progress_) progress_(*this);
}

// initZlib is virtual and would not reach the override in T from a base constructor, so it runs
// once the object is complete. The Ref takes the object first, so that it has an owner if initZlib
// throws.
template <typename T> Ref<T> InflateStream::initialised(T* stream) {
    Ref<T> made = Ref<T>::adopt(stream);
    // Through the base, where initZlib is accessible here.
    static_cast<InflateStream&>(*made).initZlib();
    return made;
}

InflateStream::InflateStream(Stream& source)
    : ZlibStreamBase(source)
    , zlib_(std::make_unique<ZlibRecord>()) {}

InflateStream::~InflateStream() = default;

Ref<InflateStream> InflateStream::create(Stream& source) {
    return initialised(new InflateStream(source));
}

void InflateStream::initZlib() {
    prepareRecord(zlib_->stream);
    checkZlibResult(callInflateInit(&zlib_->stream, zlibVersionText(), int(sizeof(z_stream))));
}

void InflateStream::teardown() {
    // Frees the state zlib allocated behind the record, which has to happen before zlib_ itself is
    // destroyed.
    callInflateEnd(&zlib_->stream);
    ZlibStreamBase::teardown();
}

int64_t InflateStream::position() {
    return static_cast<int64_t>(zlib_->stream.total_out);
}

void InflateStream::seek(int64_t position) {
    seekTo(position, 0);
}

void InflateStream::setSize(int64_t) {
    throw ZlibStreamError(texts::zlibStreamReadOnly);
}

int32_t InflateStream::writeBytes(const uint8_t*, int32_t, int32_t) {
    throw ZlibStreamError(texts::zlibStreamReadOnly);
}

// zlib counts avail_out down as it fills the buffer, and the result is count minus what is left.
// Input not yet consumed stays in input_ between calls with next_in pointing into it, so the
// source is read only once avail_in reaches 0.
int32_t InflateStream::readBytes(uint8_t* buffer, int32_t offset, int32_t count) {
    zlib_->stream.next_out = buffer + offset;
    zlib_->stream.avail_out = static_cast<uInt>(count);
    if (source_.position() != sourcePosition_) source_.seek(sourcePosition_);
    while (zlib_->stream.avail_out > 0 && lastResult_ != Z_STREAM_END) {
        if (zlib_->stream.avail_in == 0) {
            int32_t n = source_.readInto(input_, inputSize - 1, inputSize);
            // A source that runs dry gives a short count here, not an exception; skipForward is
            // where a short read becomes an error.
            if (n == 0) break;
            zlib_->stream.next_in = input_;
            zlib_->stream.avail_in = static_cast<uInt>(n);
            sourcePosition_ = source_.position();
            doProgress();
        }
        lastResult_ = checkZlibResult(callInflate(&zlib_->stream, Z_NO_FLUSH));
        // A stream that asks for a preset dictionary would answer the same forever.
        if (lastResult_ == Z_NEED_DICT) throw ZlibStreamError(zError(Z_NEED_DICT));
    }
    if (lastResult_ == Z_STREAM_END && zlib_->stream.avail_in > 0) {
        zlib_->stream.avail_in = 0;
        sourcePosition_ = source_.position();
    }
    return count - static_cast<int32_t>(zlib_->stream.avail_out);
}

// Works in pieces of at most 8192 bytes: a distance of 20000 is read as 8192, 8192 and 3616.
void InflateStream::skipForward(int64_t distance) {
    uint8_t scratch[skipPiece];
    while (distance > 0) {
        int32_t piece = static_cast<int32_t>(std::min<int64_t>(distance, skipPiece));
        if (readInto(scratch, skipPiece - 1, piece) != piece) raiseLibraryError<StreamReadError>();
        distance -= piece;
    }
}

int64_t InflateStream::seekTo(int64_t offset, int origin) {
    int64_t current = position();
    if (origin == 0 && offset == 0) {
        // Starting over needs all of these steps: the reset clears total_out and with it
        // position(), buffered input from the old place is discarded, and lastResult_ must leave
        // Z_STREAM_END or readBytes would return nothing. The next read takes the source to
        // sourcePosition_.
        checkZlibResult(callInflateReset(&zlib_->stream));
        zlib_->stream.avail_in = 0;
        lastResult_ = Z_OK;
        source_.seek(0);
        sourcePosition_ = startPosition_;
    } else if (origin == 1 && offset >= 0) {
        skipForward(offset);
    } else if (origin == 0 && offset > current) {
        skipForward(offset - current);
    } else if (origin == 2 && offset == 0) {
        // The length is unknown beforehand, so the end is found by inflating until a read returns
        // nothing; position() then equals the full uncompressed size.
        uint8_t scratch[skipPiece];
        while (readInto(scratch, skipPiece - 1, skipPiece) != 0) {
        }
    } else {
        throw ZlibStreamError(texts::zlibSeekUnsupported);
    }
    return position();
}

Ref<RawInflateStream> RawInflateStream::create(Stream& source, int64_t uncompressedSize) {
    return initialised(new RawInflateStream(source, uncompressedSize));
}

// Negative window bits tell zlib to expect raw deflate data, without the zlib header and checksum
// that the base class's version requires.
void RawInflateStream::initZlib() {
    prepareRecord(zlib_->stream);
    // A failure here shows as a zlib error at the first read.
    callInflateInit2(&zlib_->stream, -MAX_WBITS, zlibVersionText(), int(sizeof(z_stream)));
}

void RawInflateStream::seek(int64_t position) {
    if (position == lastSought_) return;
    seekTo(position, 0);
    // Recorded only after seekTo succeeds, so a seek that threw is attempted again when repeated.
    lastSought_ = position;
}

RawInflater::RawInflater()
    : zlib_(std::make_unique<ZlibRecord>()) {}

RawInflater::~RawInflater() = default;

void RawInflater::notify() {
    if (progress_) progress_(*this);
}

// Called by zlib, so no exception may leave it: the exception is parked in failure_, and returning
// 0 makes inflateBack stop for lack of input.
unsigned RawInflater::pullInput(void* self, unsigned char** input) {
    auto& inflater = *static_cast<RawInflater*>(self);
    try {
        int32_t n = inflater.source_->readInto(inflater.input_.data(), bufferSize - 1, bufferSize);
        *input = inflater.input_.data();
        inflater.notify();
        return static_cast<unsigned>(n);
    } catch (...) {
        inflater.failure_ = std::current_exception();
        return 0;
    }
}

int RawInflater::pushOutput(void* self, unsigned char* output, unsigned length) {
    auto& inflater = *static_cast<RawInflater*>(self);
    try {
        int32_t n = static_cast<int32_t>(length);
        int32_t written = inflater.destination_->writeFrom(output, n - 1, n);
        inflater.notify();
        // A nonzero answer makes inflateBack stop, so a short write ends the run with an error
        // code even though no exception was raised.
        return written < n ? 1 : 0;
    } catch (...) {
        inflater.failure_ = std::current_exception();
        return 1;
    }
}

void inflateStreamToStream(RawInflater& inflater, Stream& source, Stream& destination) {
    inflater.source_ = &source;
    inflater.destination_ = &destination;
    inflater.failure_ = nullptr;
    inflater.input_.assign(RawInflater::bufferSize, 0);
    // zlib needs a window of 2 to the power of the window bits; MAX_WBITS is 15, which gives
    // exactly the 32768 bytes of bufferSize. Reducing bufferSize alone would let zlib write past
    // the window.
    inflater.window_.assign(RawInflater::bufferSize, 0);
    z_stream& zlib = inflater.zlib_->stream;
    prepareRecord(zlib);
    auto release = [&] {
        callInflateBackEnd(&zlib);
        // Swapping with an empty Bytes gives the memory back, where clear could keep it allocated
        // in an inflater that lives on.
        Bytes().swap(inflater.input_);
        Bytes().swap(inflater.window_);
    };
    try {
        checkZlibResult(
            callInflateBackInit(&zlib, MAX_WBITS, inflater.window_.data(), zlibVersionText(), int(sizeof(z_stream))));
        int result = callInflateBack(&zlib, RawInflater::pullInput, &inflater, RawInflater::pushOutput, &inflater);
        // A parked exception comes before the result code, because zlib reports only a generic
        // buffer error for a callback that stopped it, and the real cause would be lost.
        if (inflater.failure_) std::rethrow_exception(inflater.failure_);
        if (result != Z_OK && result != Z_STREAM_END) checkZlibResult(result);
    } catch (...) {
        release();
        throw;
    }
    release();
}

} // namespace zt
