/*
 * Carries bytes between caller buffers and whatever store a stream subclass provides, and builds
 * typed values, text and whole-stream copies on top of that. read and write check the buffer
 * arguments and then hand over to the virtual readBytes and writeBytes, so subclasses receive
 * arguments already checked. The typed helpers go through readExact and writeExact, which turn
 * short transfers into exceptions. ByteArrayStream is the in-memory store, with size, position and
 * storage length kept apart. Files are opened through two replaceable function pointers, which
 * start out as failing stubs.
 */
#include "foundation/streams/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"

namespace zt {

namespace {

// The buffer contract shared by read and write; false when there is nothing to transfer.
bool acceptTransfer(int32_t high, int32_t& offset, int32_t count) {
    ZT_ASSERT(count >= 0, "negative stream transfer count");
    offset = std::max(offset, 0);
    // An empty buffer has high -1, so even offset 0 leaves here, before the fit check.
    if (offset > high) return false;
    // The room is computed in 64 bits because high + 1 can overflow. With high 9 and offset 4, at
    // most 6 bytes fit.
    ZT_ASSERT(count <= int64_t(high) + 1 - offset, "stream transfer count past the end of the buffer");
    return count > 0;
}

// Cuts a 1-based range of a text of the given length; false when nothing is left.
bool cutRange(int64_t length, int32_t& start, int32_t& count) {
    start = std::max(start, 1);
    // Length 10 and start 8 cut a count of 0x7FFFFFFF to 3, while start 11 gives 0 and so false.
    // The minimum never exceeds count, so the narrowing loses nothing.
    count = static_cast<int32_t>(std::min<int64_t>(count, length - start + 1));
    return count > 0;
}

constexpr int32_t ansiChunk = 2048;
constexpr int32_t utf16ChunkBytes = 1024;
constexpr int32_t utf16WriteChunk = 1024;
constexpr int32_t copyChunk = 32768;

} // namespace

int32_t Stream::read(uint8_t* buffer, int32_t high, int32_t offset, int32_t count) {
    if (!acceptTransfer(high, offset, count)) return 0;
    return readBytes(buffer, offset, count);
}

int32_t Stream::write(const uint8_t* buffer, int32_t high, int32_t offset, int32_t count) {
    if (!acceptTransfer(high, offset, count)) return 0;
    return writeBytes(buffer, offset, count);
}

void Stream::clear() {
    // The position moves first, so it does not stand past the end once the size is 0.
    seek(0);
    setSize(0);
}

// Goes through a staging buffer until count is used up or the source gives nothing, so a huge
// count means "to the end".
int64_t Stream::copyFrom(Stream& source, int64_t count) {
    Bytes staging(copyChunk);
    int64_t written = 0;
    while (count > 0) {
        int32_t n =
            source.readInto(staging.data(), copyChunk - 1, static_cast<int32_t>(std::min<int64_t>(count, copyChunk)));
        if (n == 0) break;
        count -= n;
        int32_t w = writeFrom(staging.data(), copyChunk - 1, n);
        written += w;
        // The source has already moved past all n bytes, so the ones not taken would be lost
        // silently without this exception.
        if (w < n) raiseLibraryError<StreamWriteError>();
    }
    return written;
}

// Reads the source from its start whatever its position, then puts that position back and leaves
// this stream at 0. The same restore step runs on the normal and the exception path.
void Stream::loadFromStream(Stream& source) {
    clear();
    int64_t saved = source.position();
    auto restore = [&] {
        source.seek(saved);
        seek(0);
    };
    try {
        source.seek(0);
        int64_t n = source.size();
        if (n < 0) {
            // With an unknown size there is no total to check against, so the copy just runs until
            // the source is dry.
            copyFrom(source, std::numeric_limits<int64_t>::max());
        } else {
            // Sizing ahead lets a target that cannot hold n bytes fail before any are copied.
            setSize(n);
            if (copyFrom(source, n) != n) raiseLibraryError<StreamError>();
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

int32_t Stream::readFully(uint8_t* buffer, int32_t count) {
    int32_t got = 0;
    // A stream may return less than asked before its end, as PageCachedStream does after a partly
    // filled page, so this keeps asking. The highest index stays count - 1 while got moves the
    // offset.
    while (got < count) {
        const int32_t n = read(buffer, count - 1, got, count - got);
        if (n <= 0) break;
        got += n;
    }
    return got;
}

void Stream::readExact(uint8_t* buffer, int32_t count) {
    if (readFully(buffer, count) != count) raiseLibraryError<StreamReadError>();
}

void Stream::writeExact(const uint8_t* buffer, int32_t count) {
    // There is one write and no retry: a partial result raises even if a second call could take
    // the rest.
    if (writeFrom(buffer, count - 1, count) != count) raiseLibraryError<StreamWriteError>();
}

uint8_t Stream::readByte() {
    uint8_t b;
    readExact(&b, 1);
    return b;
}

uint16_t Stream::readWord() {
    uint8_t b[2];
    readExact(b, 2);
    // Low byte first: 0x34, 0x12 gives 0x1234.
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint16_t Stream::readWordBigEndian() {
    uint8_t b[2];
    readExact(b, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

int16_t Stream::readInt16BigEndian() {
    return static_cast<int16_t>(readWordBigEndian());
}

uint32_t Stream::readUInt32() {
    uint8_t b[4];
    readExact(b, 4);
    // Each byte is widened to unsigned first, because a byte promoted to int would reach the sign
    // bit when shifted by 24.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int32_t Stream::readInt32() {
    return static_cast<int32_t>(readUInt32());
}

int32_t Stream::readInt32BigEndian() {
    uint8_t b[4];
    readExact(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
}

uint32_t Stream::readUInt32BigEndian() {
    return static_cast<uint32_t>(readInt32BigEndian());
}

int64_t Stream::readInt64() {
    uint8_t b[8];
    readExact(b, 8);
    uint64_t v = 0;
    // Runs from the last byte down, so b[7] ends in the top eight bits and b[0] in the lowest.
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    return static_cast<int64_t>(v);
}

float Stream::readFloat() {
    // Keeps the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    return std::bit_cast<float>(readUInt32());
}

void Stream::writeByte(uint8_t value) {
    writeExact(&value, 1);
}

void Stream::writeWord(uint16_t value) {
    const uint8_t b[2]{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    writeExact(b, 2);
}

void Stream::writeUInt32(uint32_t value) {
    const uint8_t b[4]{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                       static_cast<uint8_t>(value >> 24)};
    writeExact(b, 4);
}

void Stream::writeUInt32BigEndian(uint32_t value) {
    const uint8_t b[4]{static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                       static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    writeExact(b, 4);
}

void Stream::writeInt32(int32_t value) {
    writeUInt32(static_cast<uint32_t>(value));
}

void Stream::writeFloat(float value) {
    writeUInt32(std::bit_cast<uint32_t>(value));
}

void Stream::writeAnsiTextRange(const AnsiString& text, int32_t start, int32_t count) {
    if (!cutRange(static_cast<int64_t>(text.size()), start, count)) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data()) + (start - 1);
    for (int32_t done = 0; done < count; done += ansiChunk) writeExact(bytes + done, std::min(ansiChunk, count - done));
}

void Stream::writeUtf16TextRange(const String& text, int32_t start, int32_t count) {
    if (!cutRange(static_cast<int64_t>(text.size()), start, count)) return;
    uint8_t staging[2 * utf16WriteChunk];
    for (int32_t done = 0; done < count; done += utf16WriteChunk) {
        int32_t n = std::min(utf16WriteChunk, count - done);
        for (int32_t i = 0; i < n; ++i) {
            char16_t c = text[size_t(start - 1 + done + i)];
            // Splitting by shifts makes the byte order in the stream independent of the machine's
            // own.
            staging[2 * i] = static_cast<uint8_t>(c);
            staging[2 * i + 1] = static_cast<uint8_t>(c >> 8);
        }
        writeExact(staging, 2 * n);
    }
}

int32_t readUtf16Text(Stream& stream, String& text, int32_t start, int32_t count) {
    if (!cutRange(static_cast<int64_t>(text.size()), start, count)) return 0;
    uint8_t staging[utf16ChunkBytes];
    // Counted in 64 bits because count * 2 can pass the int32_t range.
    int64_t wanted = int64_t(count) * 2;
    int32_t stored = 0;
    while (wanted > 0) {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(wanted, utf16ChunkBytes));
        int32_t n = stream.readInto(staging, utf16ChunkBytes - 1, chunk);
        // Only whole pairs are stored: n = 5 gives two characters. Full chunks have an even
        // length, so no pair is split between two chunks.
        for (int32_t i = 0; i + 1 < n; i += 2)
            text[size_t(start - 1 + stored + i / 2)] = static_cast<char16_t>(staging[i] | staging[i + 1] << 8);
        stored += n / 2;
        wanted -= chunk;
        if (n < chunk) break;
    }
    return stored;
}

int32_t readAnsiText(Stream& stream, AnsiString& text, int32_t start, int32_t count) {
    if (!cutRange(static_cast<int64_t>(text.size()), start, count)) return 0;
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    // Reads go straight into the string, so high describes the whole text, capped to what 32 bits
    // can express.
    int32_t high = static_cast<int32_t>(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max())) - 1;
    int32_t stored = 0;
    while (stored < count) {
        int32_t chunk = std::min(ansiChunk, count - stored);
        int32_t n = stream.read(bytes, high, start - 1 + stored, chunk);
        stored += n;
        if (n < chunk) break;
    }
    return stored;
}

template <typename Storage> void ByteArrayStream<Storage>::seek(int64_t position) {
    // Clamped in 64 bits before narrowing, so a huge position lands on size_ instead of wrapping.
    position_ = position > 0 ? static_cast<int32_t>(std::min<int64_t>(position, size_)) : 0;
}

// Shrinking to a size above 0 keeps the storage and only lowers size_, while 0 or less frees it.
// Growth is to the exact size, without the spare room that reserve adds.
template <typename Storage> void ByteArrayStream<Storage>::setSize(int64_t size) {
    if (size <= 0) {
        clear();
        return;
    }
    if (size > maximumSize) raiseLibraryError<StreamError>();
    if (capacity() < size) {
        try {
            storage_.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            raiseLibraryError<StreamError>();
        }
    }
    size_ = static_cast<int32_t>(size);
    position_ = std::min(position_, size_);
}

template <typename Storage> void ByteArrayStream<Storage>::clear() {
    // Swapping with an empty temporary gives the memory back; clearing the container could keep it
    // allocated.
    Storage().swap(storage_);
    size_ = 0;
    position_ = 0;
}

template <typename Storage> bool ByteArrayStream<Storage>::reserve(int64_t n) {
    if (n > maximumSize) return false;
    int64_t c = capacity();
    // Grows in small steps, then by doubling: from 0, a need of 100 goes 16, 32, 48, 112. The cap
    // cannot stall the loop, since n was checked against the same maximum.
    if (c < n) {
        while (c < n) c = c <= 32 ? c + 16 : c <= 256 ? c + 64 : std::min<int64_t>(c * 2, maximumSize);
        try {
            storage_.resize(static_cast<size_t>(c));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // The maximum keeps a smaller request from cutting off bytes in use.
    size_ = std::max(size_, static_cast<int32_t>(n));
    return true;
}

template <typename Storage>
int32_t ByteArrayStream<Storage>::readBytes(uint8_t* buffer, int32_t offset, int32_t count) {
    int32_t n = std::min(count, size_ - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer + offset, memory() + position_, size_t(n));
    position_ += n;
    return n;
}

template <typename Storage>
int32_t ByteArrayStream<Storage>::writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) {
    // Either all bytes are written or none. The target pointer is taken only after this, because
    // growing may move the storage.
    if (int64_t(position_) + count > size_ && !reserve(int64_t(position_) + count)) return 0;
    std::memcpy(mutableMemory() + position_, buffer + offset, size_t(count));
    position_ += count;
    size_ = std::max(size_, position_);
    return count;
}

// With a known source size the bytes are read straight into the storage, without a staging buffer.
// A single read has to deliver all n bytes, and the position moves only when it does.
template <typename Storage> int64_t ByteArrayStream<Storage>::copyFrom(Stream& source, int64_t count) {
    int64_t sourceSize = source.size();
    if (sourceSize < 0) return Stream::copyFrom(source, count);
    int64_t n = std::min(count, sourceSize - source.position());
    if (n <= 0) return 0;
    // When the room cannot be made, the read below comes up short and reports it.
    reserve(position_ + n);
    int64_t room = capacity() - position_;
    int32_t high = static_cast<int32_t>(capacity()) - 1;
    // If growing failed with capacity 100, position 90 and n 50, only 10 bytes are asked for, so
    // got stays below n and the next line raises.
    int32_t got = source.read(mutableMemory(), high, position_, static_cast<int32_t>(std::min(n, room)));
    if (got < n) raiseLibraryError<StreamReadError>();
    position_ += got;
    return n;
}

template <typename Storage> void ByteArrayStream<Storage>::teardown() {
    clear();
    Stream::teardown();
}

// The member definitions are visible only here and the header declares these two instantiations
// extern, so another storage type needs its own line.
template class ByteArrayStream<Bytes>;
template class ByteArrayStream<AnsiString>;

// An empty file succeeds, because readFully returns 0 for n = 0. After a failed read, bytes may
// already be resized or partly filled.
bool loadFileBytes(const String& name, Bytes& bytes) {
    Ref<Stream> stream = openReadStreamHook(name);
    if (!stream) return false;
    bool complete = false;
    // A file that fails to read is no file to have; a fault in our code passes.
    const bool read = tryDecode([&] {
        int64_t n = stream->size();
        // The array is addressed with 32-bit counts.
        if (n < 0 || n > std::numeric_limits<int32_t>::max()) return;
        bytes.resize(static_cast<size_t>(n));
        complete = stream->readFully(bytes.data(), static_cast<int32_t>(n)) == n;
    });
    return read && complete;
}

namespace {

Ref<Stream> openReadStreamStub(const String&) {
    ZT_FAIL("no stream opener is installed");
}
Ref<Stream> openWriteStreamStub(const String&, bool) {
    ZT_FAIL("no stream opener is installed");
}

} // namespace

OpenReadStreamHook openReadStreamHook = openReadStreamStub;
OpenWriteStreamHook openWriteStreamHook = openWriteStreamStub;

// Puts the stubs back, so it has to run before the real openers are installed or it would undo
// them.
void startStreamModule() {
    openReadStreamHook = openReadStreamStub;
    openWriteStreamHook = openWriteStreamStub;
}

} // namespace zt
