#pragma once
// The positioned byte stream every file, resource, memory block and decoder is read and written
// through, its exact-transfer helpers, the two in-memory streams and the open hooks.
//
// Buffers are passed as a pointer with their highest valid index (length - 1) and a starting
// offset inside them. Positions and sizes are 64-bit, transfer counts 32-bit.
#include <cstdint>
#include <functional>
#include <utility>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"

namespace zt {

class Stream : public RefCountedObject {
public:
    virtual int64_t position() = 0;
    // Each kind states what it does with positions outside its data.
    virtual void seek(int64_t position) = 0;
    // -1 when the size is unknown (a decompressing stream).
    virtual int64_t size() = 0;
    virtual void setSize(int64_t size) = 0;
    // Replaces the whole content with all of source; both positions are kept or reset as
    // described at the definition, also when an exception passes.
    virtual void loadFromStream(Stream& source);
    virtual void clear();
    // Writes at the position up to count bytes read from source; returns the bytes written.
    virtual int64_t copyFrom(Stream& source, int64_t count);

    // Reads up to count bytes into buffer[offset...]; returns how many arrived (0 at the end).
    // A negative offset counts as 0 and an offset past high transfers nothing; a negative count
    // or one that does not fit in the buffer is an assertion failure.
    int32_t read(uint8_t* buffer, int32_t high, int32_t offset, int32_t count);
    // Writes count bytes taken from buffer[offset...]; returns how many were taken. The buffer
    // rules are those of read.
    int32_t write(const uint8_t* buffer, int32_t high, int32_t offset, int32_t count);
    int32_t readInto(uint8_t* buffer, int32_t high, int32_t count) { return read(buffer, high, 0, count); }
    int32_t writeFrom(const uint8_t* buffer, int32_t high, int32_t count) { return write(buffer, high, 0, count); }

    int64_t remaining() { return size() - position(); }

    // Reads until count bytes came or a read gives none; returns how many came (fewer only at
    // the end of the data).
    int32_t readFully(uint8_t* buffer, int32_t count);
    // Reads exactly count bytes: fewer raise StreamReadError, with the position moved by what did
    // arrive. A short write raises StreamWriteError.
    void readExact(uint8_t* buffer, int32_t count);
    void writeExact(const uint8_t* buffer, int32_t count);

    // Exact reads of values, as readExact.
    uint8_t readByte();
    uint16_t readWord();
    uint16_t readWordBigEndian();
    int16_t readInt16BigEndian();
    int32_t readInt32();
    uint32_t readUInt32();
    int32_t readInt32BigEndian();
    uint32_t readUInt32BigEndian();
    int64_t readInt64();
    float readFloat();

    // Exact writes, little-endian unless the name says otherwise: a short write raises
    // StreamWriteError.
    void writeByte(uint8_t value);
    void writeWord(uint16_t value);
    void writeInt32(int32_t value);
    void writeUInt32(uint32_t value);
    void writeUInt32BigEndian(uint32_t value);
    void writeFloat(float value);

    // Text written in chunks of 2048 bytes (8-bit) or 1024 characters (UTF-16, low byte first, no
    // byte-order mark); a chunk written short raises StreamWriteError. Start is 1-based (below 1
    // counts as 1); count is cut to the characters from start to the end.
    void writeAnsiText(const AnsiString& text) { writeAnsiTextRange(text, 1, 0x7FFFFFFF); }
    void writeAnsiTextRange(const AnsiString& text, int32_t start, int32_t count);
    void writeUtf16Text(const String& text) { writeUtf16TextRange(text, 1, 0x7FFFFFFF); }
    void writeUtf16TextRange(const String& text, int32_t start, int32_t count);

protected:
    // read and write after the buffer has been checked: offset lies within 0..high and
    // offset + count within the buffer.
    virtual int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) = 0;
    virtual int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) = 0;
};

// Fills text[start...] in place (its length unchanged) from byte pairs, low byte first, in chunks
// of at most 1024 bytes, stopping after the first chunk that comes short; an odd last byte is
// dropped. Returns the characters stored.
int32_t readUtf16Text(Stream& stream, String& text, int32_t start, int32_t count);
// Fills text[start...] in place in chunks of at most 2048 bytes, stopping at an empty or short
// chunk. Returns the bytes stored.
int32_t readAnsiText(Stream& stream, AnsiString& text, int32_t start, int32_t count);

// A stream over a growable array of bytes that it owns (ByteArrayStream<Bytes>) or over an 8-bit
// string (ByteArrayStream<AnsiString>). The storage's length is the capacity; size counts the
// bytes in use.
template <typename Storage> class ByteArrayStream : public Stream {
public:
    // The largest size the stream can reach.
    static constexpr int32_t maximumSize = 0x1FFFFFFE;

    int64_t position() override { return position_; }
    // Clamped to 0..size: positions past the end do not exist.
    void seek(int64_t position) override;
    int64_t size() override { return size_; }
    // Raises StreamError when the size is beyond maximumSize or the memory cannot be had.
    void setSize(int64_t size) override;
    void clear() override;
    int64_t copyFrom(Stream& source, int64_t count) override;

    int64_t capacity() const { return static_cast<int64_t>(storage_.size()); }
    const uint8_t* memory() const { return reinterpret_cast<const uint8_t*>(storage_.data()); }

protected:
    ByteArrayStream() = default;
    explicit ByteArrayStream(Storage storage)
        : size_(static_cast<int32_t>(storage.size()))
        , storage_(std::move(storage)) {}
    void teardown() override;
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override;
    // Gives 0 (nothing written) when the storage cannot grow.
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override;
    uint8_t* mutableMemory() { return reinterpret_cast<uint8_t*>(storage_.data()); }

    // Makes room for n bytes, growing the capacity in steps, and raises size to n; false when n
    // is beyond maximumSize or the memory cannot be had.
    bool reserve(int64_t n);

private:
    int32_t size_ = 0;
    int32_t position_ = 0;
    Storage storage_;
};

extern template class ByteArrayStream<Bytes>;
extern template class ByteArrayStream<AnsiString>;

class MemoryStream : public ByteArrayStream<Bytes> {
public:
    static Ref<MemoryStream> create() { return Ref<MemoryStream>::adopt(new MemoryStream); }

protected:
    MemoryStream() = default;
};

// An in-memory stream over an 8-bit string: the text it holds is the string's first size bytes.
class StringStream : public ByteArrayStream<AnsiString> {
public:
    static Ref<StringStream> create(AnsiString text = {}) {
        return Ref<StringStream>::adopt(new StringStream(std::move(text)));
    }
    AnsiString text() { return AnsiString(reinterpret_cast<const char*>(memory()), static_cast<size_t>(size())); }

private:
    explicit StringStream(AnsiString text)
        : ByteArrayStream(std::move(text)) {}
};

// A progress event of a stream or decoder, called with the object that reports; an empty one is
// not called.
using StreamProgress = std::function<void(RefCountedObject& sender)>;

// Opens the whole of a named file and puts its bytes in bytes; false when it cannot be opened,
// is 2 GiB or larger, or does not read in full.
bool loadFileBytes(const String& name, Bytes& bytes);

// Opens a named file or embedded resource for reading, positioned at 0; null when it cannot.
using OpenReadStreamHook = Ref<Stream> (*)(const String& name);
// Opens a named file for writing, emptied first when truncate is set; null when it cannot.
using OpenWriteStreamHook = Ref<Stream> (*)(const String& name, bool truncate);
// Assertion stubs until the file-stream module installs the real openers.
extern OpenReadStreamHook openReadStreamHook;
extern OpenWriteStreamHook openWriteStreamHook;

void startStreamModule();

} // namespace zt
