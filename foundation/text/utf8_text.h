#pragma once
// Utf8Text: the compact text value of the settings tree and of parsing at file edges. One shared,
// immutable byte array; copies share it. Byte positions are 0-based; negative starts count as 0
// and counts are cut to the text.
#include <cstdint>
#include <limits>
#include <string_view>

#include "foundation/containers/byte_set.h"
#include "foundation/core/types.h"

namespace zt {

class BlockArena;
struct Guid;

class Utf8Text {
public:
    static constexpr int32_t wholeText = std::numeric_limits<int32_t>::max();

    Utf8Text() = default;
    Utf8Text(const Utf8Text& other);
    Utf8Text(Utf8Text&& other) noexcept
        : buffer_(other.buffer_) {
        other.buffer_ = nullptr;
    }
    Utf8Text& operator=(Utf8Text other) noexcept {
        std::swap(buffer_, other.buffer_);
        return *this;
    }
    ~Utf8Text();

    // A text holding a copy of the bytes.
    static Utf8Text fromBytes(const uint8_t* bytes, int32_t count);
    // The same with its bytes in the arena's current block.
    static Utf8Text fromBytes(const uint8_t* bytes, int32_t count, BlockArena& arena);
    static Utf8Text fromBytes(std::string_view bytes) {
        return fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    }

    int32_t length() const;
    bool isEmpty() const { return buffer_ == nullptr; }
    const uint8_t* data() const;
    std::string_view view() const { return {reinterpret_cast<const char*>(data()), static_cast<size_t>(length())}; }
    // The caller stays inside the text; a byte outside it is a broken contract.
    uint8_t byteAt(int32_t index) const;
    int32_t clampCount(int32_t start, int32_t count) const;
    // True when both texts hold the same shared array (or are both empty).
    bool sharesBytesWith(const Utf8Text& other) const { return buffer_ == other.buffer_; }

    uint32_t hash(int32_t start = 0, int32_t count = wholeText) const;
    uint32_t hashIgnoringCase(int32_t start = 0, int32_t count = wholeText) const;
    String toString(int32_t start = 0, int32_t count = wholeText) const;
    Utf8Text subText(int32_t start, int32_t count, bool forceCopy = false) const;
    int32_t copyBytesTo(int32_t start, int32_t count, uint8_t* buffer, int32_t high, int32_t offset) const;
    bool equalsRange(const Utf8Text& other, int32_t start = 0, int32_t count = wholeText) const;
    bool operator==(const Utf8Text& other) const { return equalsRange(other); }
    int32_t findByteInSet(int32_t pos, const ByteSet& set) const;
    int32_t skipBytesInSet(int32_t pos, const ByteSet& set) const;
    int compareIgnoringCase(const Utf8Text& other, int32_t start = 0, int32_t count = wholeText) const;
    int compareWithString(const String& text) const;
    int compareWithStringIgnoringCase(const String& text) const;
    int compareRangeWithString(int32_t start, int32_t count, const String& text) const;
    int compareRangeWithStringIgnoringCase(int32_t start, int32_t count, const String& text) const;

    // Number parsers: the whole range must be the number (see the rules in utf8_text.cpp).
    int32_t parseInt(int32_t start = 0, int32_t count = wholeText) const { return parseIntRange(0, start, count); }
    int32_t parseIntRange(int32_t defaultValue, int32_t start = 0, int32_t count = wholeText) const;
    int64_t parseInt64Range(int64_t defaultValue, int32_t start = 0, int32_t count = wholeText) const;
    bool parseBoolRange(int32_t start = 0, int32_t count = wholeText) const;
    double parseFloatRange(double defaultValue, int32_t start = 0, int32_t count = wholeText) const;
    uint32_t parseHexRange(uint32_t defaultValue, int32_t start = 0, int32_t count = wholeText) const;

private:
    struct Buffer;
    explicit Utf8Text(Buffer* buffer)
        : buffer_(buffer) {}
    static Utf8Text filled(Buffer* buffer, const uint8_t* bytes, int32_t count);
    // Start clamped to 0..length and count to what follows it.
    void clampRange(int32_t& start, int32_t& count) const;
    friend class Utf8Builder;

    Buffer* buffer_ = nullptr;
};

// The one shared empty value, handed out where there is no text.
extern const Utf8Text emptyUtf8Text;

// The UTF-8 form of a 1-based UTF-16 range (each unit encoded on its own).
Utf8Text toUtf8Text(const String& text, int32_t start = 1, int32_t count = Utf8Text::wholeText);
// The text shares nothing with the caller's bytes: they are taken over.
Utf8Text assignUtf8Bytes(Bytes&& bytes);
// The braced 38-character text of the GUID.
Utf8Text guidToUtf8Text(const Guid& guid);

// Grows by doubling from at least 16 bytes and hands its array to the result on finish.
class Utf8Builder {
public:
    Utf8Builder() = default;
    Utf8Builder(const Utf8Builder&) = delete;
    Utf8Builder& operator=(const Utf8Builder&) = delete;
    ~Utf8Builder();

    int32_t length() const { return length_; }
    const uint8_t* data() const;
    // Positions beyond the length, or negative ones, append. Each returns the insert position.
    int32_t insertSpace(int32_t pos, int32_t count, int fill = -1);
    int32_t insertText(int32_t pos, const Utf8Text& text, int32_t start = 0, int32_t count = Utf8Text::wholeText);
    int32_t insertBytes(int32_t pos, const uint8_t* buffer, int32_t high, int32_t start, int32_t count);
    int32_t insertBytes(int32_t pos, std::string_view bytes);
    int32_t insertString(int32_t pos, const String& text, int32_t start = 1, int32_t count = Utf8Text::wholeText);
    int32_t insertInt(int32_t pos, int32_t value);
    int32_t insertInt64(int32_t pos, int64_t value);
    int32_t insertFloat(int32_t pos, double value, int fractionDigits);
    int32_t insertGuid(int32_t pos, const Guid& guid);
    void append(std::string_view bytes) { insertBytes(-1, bytes); }
    // The bytes written, trimmed; the builder is empty afterwards.
    Utf8Text finish();

private:
    void reserve(int32_t needed);

    Utf8Text::Buffer* buffer_ = nullptr;
    int32_t capacity_ = 0;
    int32_t length_ = 0;
};

// Line scanning; endings are CR and LF.
// The position of the first CR or LF in bytes[start, end), or end.
int32_t lineEndAt(const uint8_t* bytes, int32_t start, int32_t end);
bool lineLengthAt(const Utf8Text& text, int32_t start, int32_t& length);
bool nextLine(const Utf8Text& text, int32_t& pos, int32_t& length);

// Writes the decimal text at pos; when it would end beyond min(limit, high + 1) nothing is
// written and the result is minus the length.
int32_t formatIntInto(int32_t value, uint8_t* buffer, int32_t high, int32_t pos, int32_t limit);

// Fixed-point text of a double with trailing zeros (and a bare point) removed.
std::string formatFloatText(double value, int fractionDigits);

} // namespace zt
