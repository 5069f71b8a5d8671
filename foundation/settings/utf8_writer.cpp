/*
 * Encodes settings text as UTF-8 into one buffer, buffer_, filled up to used_. When a write runs
 * out of room it calls makeRoom, where the memory writer enlarges the buffer and the stream writer
 * empties it into its target. Whatever is still buffered is delivered by finish, so the memory
 * result is set only after that call. The escaping writer builds on the memory writer and alters
 * bytes before they are buffered.
 */
#include "foundation/settings/utf8_writer.h"

#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/fixed_texts.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/streams/stream.h"
#include "foundation/text/utf16.h"

namespace zt {

namespace fmt = texts::settings;

namespace {

constexpr int32_t indentRun = 96;
constexpr int32_t memoryWriterFirstCapacity = 4096;
constexpr int32_t streamWriterCapacity = 0x8000;

} // namespace

// finish is virtual, so it runs here while the object is still whole; from the base destructor the
// subclass's version could no longer be reached.
void Utf8Writer::teardown() {
    finish();
    RefCountedObject::teardown();
}

void Utf8Writer::put(const uint8_t* bytes, int32_t count) {
    ZT_ASSERT(count >= 0 && count <= room(), "write past the writer's buffer");
    std::memcpy(buffer_.data() + used_, bytes, static_cast<size_t>(count));
    used_ += count;
}

void Utf8Writer::writeObject(const SettingsNode& object) {
    object.write(*this);
}

void Utf8Writer::writeByteOrderMark() {
    writeBytes(fmt::utf8Mark);
}

// Writes slices of one shared run, so an indent of 200 goes out as 96, 96 and 8 bytes; zero or
// less writes nothing.
void Utf8Writer::writeIndent(int32_t n) {
    static const std::string run(indentRun, fmt::indentByte);
    while (n > 0) {
        int32_t piece = n < indentRun ? n : indentRun;
        writeBytes(std::string_view(run.data(), static_cast<size_t>(piece)));
        n -= piece;
    }
}

// start counts UTF-16 units from 1, and count is cut to what the text still holds: for 5 units,
// start 4 and count 10 leave 5 - 4 + 1 = 2.
void Utf8Writer::writeString(const String& text, int32_t start, int32_t count) {
    if (start < 1) start = 1;
    int32_t length = static_cast<int32_t>(text.size());
    if (count > length - start + 1) count = length - start + 1;
    while (count > 0) {
        if (room() < 3) {
            makeRoom();
            ZT_ASSERT(room() >= 3, "no room in the writer after making room");
        }
        int32_t offset = used_;
        int32_t consumed = encodeUtf8Into(text, start, count, buffer_.data(), static_cast<int32_t>(buffer_.size()),
                                          offset, static_cast<int32_t>(buffer_.size()));
        used_ = offset;
        start += consumed;
        count -= consumed;
    }
}

void Utf8Writer::writeLine(const String& text) {
    writeString(text);
    newLine();
}

void Utf8Writer::newLine() {
    if (room() >= static_cast<int32_t>(fmt::lineEnding.size()))
        put(reinterpret_cast<const uint8_t*>(fmt::lineEnding.data()), static_cast<int32_t>(fmt::lineEnding.size()));
    else
        writeBytes(fmt::lineEnding);
}

// high is the index of the last valid byte, not a length, so empty input has high -1. Input larger
// than the room goes out in pieces.
void Utf8Writer::writeBytes(const uint8_t* buffer, int32_t high, int32_t start, int32_t count) {
    if (start < 0) start = 0;
    if (count > high + 1 - start) count = high + 1 - start;
    while (count > 0) {
        if (room() == 0) {
            makeRoom();
            ZT_ASSERT(room() > 0, "no room in the writer after making room");
        }
        int32_t piece = count < room() ? count : room();
        put(buffer + start, piece);
        start += piece;
        count -= piece;
    }
}

void Utf8Writer::writeBytes(std::string_view bytes) {
    writeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()) - 1, 0,
               static_cast<int32_t>(bytes.size()));
}

// Memory

void MemoryUtf8Writer::makeRoom() {
    size_t capacity = buffer_.empty() ? memoryWriterFirstCapacity : buffer_.size() * 2;
    ZT_ASSERT(capacity <= 0x7FFFFFFF, "text too long");
    buffer_.resize(capacity);
}

void MemoryUtf8Writer::finish() {
    // Finishing again (the teardown does) keeps the result.
    if (buffer_.empty()) return;
    // Drops the unused tail first; otherwise the result would include buffer bytes that were never
    // written.
    buffer_.resize(static_cast<size_t>(used_));
    result_ = assignUtf8Bytes(std::move(buffer_));
    buffer_.clear();
    used_ = 0;
}

// Stream

StreamUtf8Writer::StreamUtf8Writer(Stream* target, bool ownsTarget)
    : target_(target)
    , ownsTarget_(target && ownsTarget) {
    buffer_.resize(streamWriterCapacity);
}

void StreamUtf8Writer::flushTo(Stream* target) {
    // used_ is cleared before the write, so bytes whose write failed are not sent again by a later
    // finish.
    int32_t count = used_;
    used_ = 0;
    // A target that takes fewer bytes than it was given has lost text: that is a failed save.
    if (count > 0 && target && target->write(buffer_.data(), count - 1, 0, count) != count)
        raiseLibraryError<StreamWriteError>();
}

void StreamUtf8Writer::makeRoom() {
    flushTo(target_);
}

void StreamUtf8Writer::finish() {
    // The target is forgotten (and freed when owned) even when the last write fails.
    struct Forget {
        Stream* stream;
        bool owns;
        ~Forget() {
            if (owns) RefCountedObject::free(stream);
        }
    } forget{target_, ownsTarget_};
    target_ = nullptr;
    ownsTarget_ = false;
    flushTo(forget.stream);
}

// Escaped

void EscapedUtf8Writer::writeBytes(const uint8_t* buffer, int32_t high, int32_t start, int32_t count) {
    if (start < 0) start = 0;
    if (count > high + 1 - start) count = high + 1 - start;
    static const uint8_t backslashes[2] = {'\\', '\\'};
    int32_t run = start;
    for (int32_t i = start; i < start + count; ++i) {
        if (buffer[i] != '\\') continue;
        // Names the base version explicitly: a virtual call would come back here and double the
        // added backslashes again.
        MemoryUtf8Writer::writeBytes(buffer, high, run, i - run);
        MemoryUtf8Writer::writeBytes(backslashes, 1, 0, 2);
        run = i + 1;
    }
    MemoryUtf8Writer::writeBytes(buffer, high, run, start + count - run);
}

// The inherited version encodes straight into buffer_ without calling writeBytes, so the text is
// converted first and sent through the escaping step.
void EscapedUtf8Writer::writeString(const String& text, int32_t start, int32_t count) {
    Utf8Text bytes = toUtf8Text(text, start, count);
    writeBytes(bytes.data(), bytes.length() - 1, 0, bytes.length());
}

void EscapedUtf8Writer::newLine() {
    static const uint8_t escapedLineEnd[2] = {'\\', 'n'};
    MemoryUtf8Writer::writeBytes(escapedLineEnd, 1, 0, 2);
}

} // namespace zt
