/*
 * Holds UTF-8 text in reference-counted buffers and builds new text in a buffer that can grow.
 * Copies of a Utf8Text share one buffer, and the last one to go releases it. A Utf8Builder owns
 * its buffer alone; its inserts open a gap, write into it, and finish hands the buffer over as a
 * text. Range methods clamp their 0-based start and count first, then parse, compare or hash, the
 * last two through the shared text hash functions. The line functions walk a text by the position
 * and length of the current line.
 */
#include "foundation/text/utf8_text.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/assert.h"
#include "foundation/core/block_arena.h"
#include "foundation/core/guid.h"
#include "foundation/text/text_hash.h"
#include "foundation/text/utf16.h"

namespace zt {

// Header and bytes share one allocation, and bytes[1] only marks where the data starts. An empty
// text needs no buffer: a null pointer stands for it.
struct Utf8Text::Buffer {
    std::atomic<int32_t> references;
    // Stays 0 while a builder fills the buffer, since the builder counts in its own length_;
    // finish stores the final value here.
    int32_t length;
    uint8_t bytes[1];

    static std::size_t bytesFor(int32_t capacity) {
        return offsetof(Buffer, bytes) + static_cast<size_t>(capacity > 0 ? capacity : 1);
    }
    static Buffer* start(void* memory) {
        auto* b = static_cast<Buffer*>(memory);
        // The memory is raw, so the atomic has to be constructed in place. The first reference
        // belongs to the caller.
        new (&b->references) std::atomic<int32_t>(1);
        b->length = 0;
        return b;
    }
    // Buffers that may grow (a builder's) are made alone; the ones of finished texts may also
    // come from an arena.
    static Buffer* allocate(int32_t capacity) { return start(BlockArena::allocateAlone(bytesFor(capacity))); }
    static Buffer* allocate(int32_t capacity, BlockArena& arena) { return start(arena.allocate(bytesFor(capacity))); }
    // The block may move, so only the returned pointer may be used afterwards. That requires a
    // sole owner, since other holders would keep the old address.
    static Buffer* resize(Buffer* b, int32_t capacity) {
        return static_cast<Buffer*>(BlockArena::resizeAlone(b, bytesFor(capacity)));
    }
    static void release(Buffer* b) {
        // The previous count of 1 marks the last owner. The acquire-release order makes other
        // threads' use of the bytes happen before the memory is given back.
        if (b && b->references.fetch_sub(1, std::memory_order_acq_rel) == 1) BlockArena::release(b);
    }
};

const Utf8Text emptyUtf8Text;

namespace {

// Blanks before a number: space and backspace (not tab).
inline bool isNumberBlank(uint8_t b) {
    return b == 32 || b == 8;
}
inline bool isDigit(uint8_t b) {
    return b >= '0' && b <= '9';
}

// Skips the blanks and at most one sign; returns whether the sign was '-'.
bool skipSignAndBlanks(const uint8_t* p, int32_t& i, int32_t end) {
    while (i < end && isNumberBlank(p[i])) ++i;
    // Blanks are skipped only before the sign. " -5" is accepted, while "- 5" leaves i at a blank,
    // which the number parsers reject.
    bool negative = false;
    if (i < end && (p[i] == '+' || p[i] == '-')) {
        negative = p[i] == '-';
        ++i;
    }
    return negative;
}

// x^|n| by exponentiation by squaring, reciprocal for negative n.
double powerOfTen(double x, int32_t n) {
    // Widened before negation, because the smallest 32-bit value has no positive counterpart.
    int64_t e = n < 0 ? -static_cast<int64_t>(n) : n;
    double result = 1.0;
    while (e > 0) {
        // Each set bit of the exponent multiplies in the current square: for 5, binary 101, the
        // result is x times x^4.
        if (e & 1) result *= x;
        x *= x;
        e >>= 1;
    }
    return n < 0 ? 1.0 / result : result;
}

} // namespace

Utf8Text::Utf8Text(const Utf8Text& other)
    : buffer_(other.buffer_) {
    // Relaxed order is enough, because the text being copied holds a reference and keeps the
    // buffer alive.
    if (buffer_) buffer_->references.fetch_add(1, std::memory_order_relaxed);
}

Utf8Text::~Utf8Text() {
    Buffer::release(buffer_);
}

Utf8Text Utf8Text::fromBytes(const uint8_t* bytes, int32_t count) {
    if (count <= 0) return {};
    return filled(Buffer::allocate(count), bytes, count);
}

Utf8Text Utf8Text::fromBytes(const uint8_t* bytes, int32_t count, BlockArena& arena) {
    if (count <= 0) return {};
    return filled(Buffer::allocate(count, arena), bytes, count);
}

// Expects a new buffer with room for count bytes; its single reference passes to the returned
// text.
Utf8Text Utf8Text::filled(Buffer* b, const uint8_t* bytes, int32_t count) {
    std::memcpy(b->bytes, bytes, static_cast<size_t>(count));
    b->length = count;
    return Utf8Text(b);
}

int32_t Utf8Text::length() const {
    return buffer_ ? buffer_->length : 0;
}

const uint8_t* Utf8Text::data() const {
    // Gives an empty text a valid address too, so callers can pass the pointer on with a count of
    // zero.
    static const uint8_t none = 0;
    return buffer_ ? buffer_->bytes : &none;
}

uint8_t Utf8Text::byteAt(int32_t index) const {
    // Covers the null buffer as well, because the length is then 0 and no index passes.
    ZT_ASSERT(index >= 0 && index < length(), "byte index outside the text");
    return buffer_->bytes[index];
}

int32_t Utf8Text::clampCount(int32_t start, int32_t count) const {
    if (start < 0) start = 0;
    // Comparing with the rest avoids adding start and count, which could overflow for a very large
    // count. Length 10, start 7 and count 100 give 3. A negative start is raised without
    // shortening the count.
    int32_t rest = length() - start;
    if (rest <= 0 || count <= 0) return 0;
    return count < rest ? count : rest;
}

void Utf8Text::clampRange(int32_t& start, int32_t& count) const {
    if (start < 0) start = 0;
    // Keeps start within the text, so that afterwards start + count is at most the length and can
    // be added freely.
    if (start > length()) start = length();
    count = clampCount(start, count);
}

Utf8Text Utf8Text::subText(int32_t start, int32_t count, bool forceCopy) const {
    clampRange(start, count);
    if (count < 1) return {};
    // The whole text shares its buffer unless a copy is forced. A part is copied, so it does not
    // keep the larger buffer alive.
    if (start == 0 && count == length() && !forceCopy) return *this;
    return fromBytes(data() + start, count);
}

int32_t Utf8Text::copyBytesTo(int32_t start, int32_t count, uint8_t* buffer, int32_t high, int32_t offset) const {
    clampRange(start, count);
    // high is the last usable index, so high 9 with offset 8 leaves room for two bytes.
    int32_t room = high + 1 - offset;
    if (offset < 0 || room <= 0 || count <= 0) return 0;
    int32_t n = count < room ? count : room;
    std::memcpy(buffer + offset, data() + start, static_cast<size_t>(n));
    return n;
}

bool Utf8Text::equalsRange(const Utf8Text& other, int32_t start, int32_t count) const {
    // With a shared buffer no bytes need comparing: the texts are equal exactly when the range
    // covers everything.
    if (buffer_ && buffer_ == other.buffer_) return start <= 0 && count >= length();
    other.clampRange(start, count);
    // The lengths are compared first, which keeps memcmp inside both texts.
    return count == length() && std::memcmp(data(), other.data() + start, static_cast<size_t>(count)) == 0;
}

// Returns the length when nothing is found, as does skipBytesInSet, so the result can serve
// directly as the end of a token. An empty text never enters the loop and its null buffer is not
// touched.
int32_t Utf8Text::findByteInSet(int32_t pos, const ByteSet& set) const {
    int32_t n = length();
    for (int32_t i = pos < 0 ? 0 : pos; i < n; ++i)
        if (set.contains(buffer_->bytes[i])) return i;
    return n;
}

int32_t Utf8Text::skipBytesInSet(int32_t pos, const ByteSet& set) const {
    int32_t n = length();
    for (int32_t i = pos < 0 ? 0 : pos; i < n; ++i)
        if (!set.contains(buffer_->bytes[i])) return i;
    return n;
}

int32_t Utf8Text::parseIntRange(int32_t defaultValue, int32_t start, int32_t count) const {
    clampRange(start, count);
    const uint8_t* p = data();
    int32_t i = start, end = start + count;
    bool negative = skipSignAndBlanks(p, i, end);
    if (i >= end) return defaultValue;
    uint32_t value = 0;
    for (; i < end; ++i) {
        if (!isDigit(p[i])) return defaultValue;
        // Up to 214748363 another digit cannot overflow, as even a 9 gives 2147483639. Above that
        // the digit has to be the last one and is checked in 64 bits: "2147483648" is refused, but
        // accepted after a minus sign.
        if (value > 214748363) {
            // Only one more digit may follow, and the result must fit.
            if (i + 1 != end) return defaultValue;
            uint64_t v = uint64_t(value) * 10 + (p[i] - '0');
            if (v > (negative ? 2147483648u : 2147483647u)) return defaultValue;
            value = static_cast<uint32_t>(v);
        } else {
            value = value * 10 + (p[i] - '0');
        }
    }
    // Negated as unsigned, because 2147483648 does not fit a positive int32_t.
    return negative ? static_cast<int32_t>(0u - value) : static_cast<int32_t>(value);
}

int64_t Utf8Text::parseInt64Range(int64_t defaultValue, int32_t start, int32_t count) const {
    clampRange(start, count);
    const uint8_t* p = data();
    int32_t i = start, end = start + count;
    bool negative = skipSignAndBlanks(p, i, end);
    if (i >= end) return defaultValue;
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t value = 0;
    for (; i < end; ++i) {
        if (!isDigit(p[i])) return defaultValue;
        unsigned digit = p[i] - '0';
        // Tests before multiplying, so the value cannot wrap. After 922337203685477580 a final 7
        // is accepted for a positive number and an 8 is not; the negative limit is one higher.
        if (value > (limit - digit) / 10) return defaultValue;
        value = value * 10 + digit;
    }
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

bool Utf8Text::parseBoolRange(int32_t start, int32_t count) const {
    clampRange(start, count);
    // Just the single character "1" is true; " 1" and "01" are not.
    return count == 1 && data()[start] == '1';
}

double Utf8Text::parseFloatRange(double defaultValue, int32_t start, int32_t count) const {
    clampRange(start, count);
    const uint8_t* p = data();
    int32_t i = start, end = start + count;
    bool negative = skipSignAndBlanks(p, i, end);
    if (i >= end) return defaultValue;
    double value = 0;
    int32_t point = -1;
    for (; i < end; ++i) {
        if (isDigit(p[i])) {
            value = value * 10 + (p[i] - '0');
        } else if (p[i] == '.') {
            if (point >= 0) return defaultValue;
            point = i;
        } else {
            break;
        }
    }
    // The digits were collected as one whole number, so the fraction only lowers the exponent.
    // "12.5e3" gives 125, one fraction digit and exponent 3, hence 125 times 10^2.
    int32_t fractionDigits = point >= 0 ? i - point - 1 : 0;
    int32_t exponent = 0;
    if (i < end) {
        if ((p[i] != 'E' && p[i] != 'e') || i + 1 >= end) return defaultValue;
        exponent = parseIntRange(2147483647, i + 1, end - i - 1);
        // The largest int doubles as the failure mark, so an exponent of exactly that value is
        // refused too.
        if (exponent == 2147483647) return defaultValue;
    }
    int64_t e = int64_t(exponent) - fractionDigits;
    // Keeps the difference within 32 bits when a very negative exponent meets many fraction
    // digits.
    if (e < -2147483647) e = -2147483647;
    if (e != 0) value = powerOfTen(10, static_cast<int32_t>(e)) * value;
    // Flipping the sign bit keeps minus zero as -0.0.
    return negative ? -value : value;
}

uint32_t Utf8Text::parseHexRange(uint32_t defaultValue, int32_t start, int32_t count) const {
    clampRange(start, count);
    const uint8_t* p = data();
    // An empty range returns this 0 and not defaultValue. Signs and blanks are not skipped here.
    uint32_t value = 0;
    for (int32_t i = start; i < start + count; ++i) {
        uint8_t b = p[i];
        uint32_t digit;
        if (isDigit(b))
            digit = b - '0';
        else if (b >= 'A' && b <= 'F')
            digit = b - 'A' + 10;
        else if (b >= 'a' && b <= 'f')
            digit = b - 'a' + 10;
        else
            return defaultValue;
        // Older digits are shifted out, so the last eight remain: "123456789" gives 0x23456789.
        value = (value << 4) | digit;
    }
    return value;
}

uint32_t Utf8Text::hash(int32_t start, int32_t count) const {
    clampRange(start, count);
    // The end is inclusive, so an empty range ends before its start and hashes to 0.
    return hashUtf8(data(), start, start + count - 1);
}

uint32_t Utf8Text::hashIgnoringCase(int32_t start, int32_t count) const {
    clampRange(start, count);
    return hashUtf8IgnoreCase(data(), start, start + count - 1);
}

int Utf8Text::compareIgnoringCase(const Utf8Text& other, int32_t start, int32_t count) const {
    other.clampRange(start, count);
    int32_t aPosition = 0, bPosition = start;
    return compareUtf8IgnoringCase(data(), length() - 1, other.data(), start + count - 1, aPosition, bPosition);
}

int Utf8Text::compareRangeWithString(int32_t start, int32_t count, const String& text) const {
    clampRange(start, count);
    // String positions are 1-based, hence the 1 for the text beside the 0-based start of the
    // bytes.
    return compareUtf8WithUtf16(data(), length() - 1, start, start + count - 1, text, 1,
                                static_cast<int32_t>(text.size()));
}

int Utf8Text::compareRangeWithStringIgnoringCase(int32_t start, int32_t count, const String& text) const {
    clampRange(start, count);
    return compareUtf8WithUtf16IgnoringCase(data(), length() - 1, start, start + count - 1, text, 1,
                                            static_cast<int32_t>(text.size()));
}

int Utf8Text::compareWithString(const String& text) const {
    return compareRangeWithString(0, wholeText, text);
}

int Utf8Text::compareWithStringIgnoringCase(const String& text) const {
    return compareRangeWithStringIgnoringCase(0, wholeText, text);
}

String Utf8Text::toString(int32_t start, int32_t count) const {
    clampRange(start, count);
    // Damaged bytes from a file give an empty text rather than stopping the program.
    String text;
    tryUtf8ToUtf16(data(), length(), start, count, text);
    return text;
}

Utf8Text toUtf8Text(const String& text, int32_t start, int32_t count) {
    Utf8Builder b;
    // A position of -1 means the end of the builder.
    b.insertString(-1, text, start, count);
    return b.finish();
}

Utf8Text guidToUtf8Text(const Guid& guid) {
    return toUtf8Text(guidToString(guid));
}

Utf8Text assignUtf8Bytes(Bytes&& bytes) {
    Utf8Text text = Utf8Text::fromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The bytes have been copied by now. The swap empties the caller's object and frees its
    // storage with the temporary.
    Bytes().swap(bytes);
    return text;
}

// Builder

Utf8Builder::~Utf8Builder() {
    Utf8Text::Buffer::release(buffer_);
}

const uint8_t* Utf8Builder::data() const {
    // Null while nothing has been reserved, unlike Utf8Text::data.
    return buffer_ ? buffer_->bytes : nullptr;
}

void Utf8Builder::reserve(int32_t needed) {
    if (needed <= capacity_) return;
    ZT_ASSERT(needed > 0, "text too long");
    // Starts with at least 16 bytes and then doubles: from 16, a need of 40 gives 64. The 64-bit
    // type lets the doubling pass the int32_t limit before it is cut back. Growing can move the
    // buffer, so earlier pointers into it must not be kept.
    int64_t capacity = capacity_ == 0 ? (needed > 16 ? needed : 16) : capacity_;
    while (capacity < needed) capacity *= 2;
    if (capacity > std::numeric_limits<int32_t>::max()) capacity = std::numeric_limits<int32_t>::max();
    buffer_ = buffer_ ? Utf8Text::Buffer::resize(buffer_, static_cast<int32_t>(capacity))
                      : Utf8Text::Buffer::allocate(static_cast<int32_t>(capacity));
    capacity_ = static_cast<int32_t>(capacity);
}

int32_t Utf8Builder::insertSpace(int32_t pos, int32_t count, int fill) {
    if (pos < 0 || pos > length_) pos = length_;
    if (count <= 0) return pos;
    // Checked in 64 bits before the 32-bit sum below is formed.
    ZT_ASSERT(int64_t(length_) + count <= std::numeric_limits<int32_t>::max(), "text too long");
    reserve(length_ + count);
    uint8_t* b = buffer_->bytes;
    // The areas can overlap, so memmove is required. With length 5, a gap of 3 at position 2 moves
    // bytes 2 to 4 to 5 to 7.
    std::memmove(b + pos + count, b + pos, static_cast<size_t>(length_ - pos));
    // A negative fill leaves the gap unwritten, and the caller must overwrite all of it at the
    // returned position.
    if (fill >= 0) std::memset(b + pos, fill & 0xFF, static_cast<size_t>(count));
    length_ += count;
    return pos;
}

int32_t Utf8Builder::insertBytes(int32_t pos, const uint8_t* buffer, int32_t high, int32_t start, int32_t count) {
    if (start < 0) start = 0;
    int32_t available = high + 1 - start;
    if (count > available) count = available;
    if (count <= 0) return pos < 0 || pos > length_ ? length_ : pos;
    // The source may lie inside our own buffer, which insertSpace can move.
    if (buffer_ && buffer >= buffer_->bytes && buffer < buffer_->bytes + capacity_) {
        Bytes copy(buffer + start, buffer + start + count);
        // The copy lies outside the buffer, so this second call takes the direct path below.
        return insertBytes(pos, copy.data(), count - 1, 0, count);
    }
    pos = insertSpace(pos, count);
    std::memcpy(buffer_->bytes + pos, buffer + start, static_cast<size_t>(count));
    return pos;
}

int32_t Utf8Builder::insertBytes(int32_t pos, std::string_view bytes) {
    return insertBytes(pos, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()) - 1, 0,
                       static_cast<int32_t>(bytes.size()));
}

int32_t Utf8Builder::insertText(int32_t pos, const Utf8Text& text, int32_t start, int32_t count) {
    int32_t n = text.clampCount(start, count);
    if (start < 0) start = 0;
    return insertBytes(pos, text.data(), start + n - 1, start, n);
}

int32_t Utf8Builder::insertString(int32_t pos, const String& text, int32_t start, int32_t count) {
    TextRange range = clampTextRange(text.size(), start, count);
    int32_t bytes = utf8LengthOfUtf16(text, range.offset + 1, range.count);
    // The size is measured first and the text encoded straight into the gap. pos must be replaced
    // by the returned position, since -1 is no valid offset for the encoder.
    pos = insertSpace(pos, bytes);
    if (bytes == 0) return pos;
    int32_t offset = pos;
    int32_t consumed =
        encodeUtf8Into(text, range.offset + 1, range.count, buffer_->bytes, pos + bytes, offset, pos + bytes);
    ZT_ASSERT(consumed == range.count && offset == pos + bytes, "UTF-8 encoding did not fill the opened bytes");
    return pos;
}

int32_t Utf8Builder::insertInt(int32_t pos, int32_t value) {
    return insertInt64(pos, value);
}

int32_t Utf8Builder::insertInt64(int32_t pos, int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters and the terminator.
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    return insertBytes(pos, std::string_view(digits, static_cast<size_t>(n)));
}

std::string formatFloatText(double value, int fractionDigits) {
    char text[512];
    int n = std::snprintf(text, sizeof text, "%.*f", fractionDigits < 0 ? 0 : fractionDigits, value);
    if (n < 0) n = 0;
    // snprintf reports the length it wanted, which can exceed the array. The cap keeps the copy
    // within it and the result at 255 characters or fewer.
    if (n > 255) n = 255;
    std::string s(text, static_cast<size_t>(n));
    size_t first = 0;
    while (first < s.size() && static_cast<unsigned char>(s[first]) < '!') ++first;
    s.erase(0, first);
    size_t point = s.find('.');
    if (point != std::string::npos) {
        size_t end = s.size();
        auto skippable = [](char c) { return c == '0' || c == '+' || c == '-' || c == 'E' || c == 'e'; };
        while (end > point + 1 && skippable(s[end - 1])) --end;
        if (end == point + 1) {
            s.erase(point);
        } else if (end < s.size()) {
            bool exponent = s.find_first_of("Ee", point) < end;
            if (!exponent) s.erase(end);
        }
    }
    return s;
}

int32_t Utf8Builder::insertFloat(int32_t pos, double value, int fractionDigits) {
    return insertBytes(pos, formatFloatText(value, fractionDigits));
}

int32_t Utf8Builder::insertGuid(int32_t pos, const Guid& guid) {
    return insertString(pos, guidToString(guid));
}

Utf8Text Utf8Builder::finish() {
    if (!buffer_ || length_ == 0) {
        // A builder may hold reserved space without any text; it is released here, so the empty
        // result owns no buffer.
        Utf8Text::Buffer::release(buffer_);
        buffer_ = nullptr;
        capacity_ = length_ = 0;
        return {};
    }
    Utf8Text::Buffer* b = length_ < capacity_ ? Utf8Text::Buffer::resize(buffer_, length_) : buffer_;
    // Stored after the resize, which may have moved the buffer.
    b->length = length_;
    // The reference now belongs to the text. Clearing the pointer keeps the destructor from
    // releasing it and leaves the builder ready for reuse.
    buffer_ = nullptr;
    capacity_ = length_ = 0;
    return Utf8Text(b);
}

// Lines

int32_t lineEndAt(const uint8_t* bytes, int32_t start, int32_t end) {
    int32_t i = start;
#if defined(__SSE2__)
    // Sixteen bytes at a time: settings and command texts are long runs of short lines.
    const __m128i cr = _mm_set1_epi8(13), lf = _mm_set1_epi8(10);
    // Only full blocks are loaded, so nothing at or past end is read; the loop below handles the
    // remaining bytes.
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        // The lowest set bit is the earliest match: endings at bytes 3 and 4 give the mask 0x18
        // and so i + 3.
        if (found) return i + std::countr_zero(static_cast<unsigned>(found));
    }
#endif
    while (i < end && bytes[i] != 13 && bytes[i] != 10) ++i;
    return i;
}

bool lineLengthAt(const Utf8Text& text, int32_t start, int32_t& length) {
    int32_t n = text.length();
    if (start < 0) start = 0;
    if (start >= n) {
        length = 0;
        return false;
    }
    length = lineEndAt(text.data(), start, n) - start;
    return true;
}

bool nextLine(const Utf8Text& text, int32_t& pos, int32_t& length) {
    int32_t n = text.length();
    const uint8_t* p = text.data();
    // Expects pos and length as lineLengthAt or the previous call left them, so that their sum is
    // the line's ending or the end of the text.
    int32_t i = pos + length;
    if (i >= n) {
        pos = n;
        length = 0;
        return false;
    }
    ZT_ASSERT(p[i] == 13 || p[i] == 10, "the current line does not end at a line ending");
    uint8_t first = p[i++];
    // Two different ending bytes count as one ending, two equal ones as two. In "A", CR, LF, CR,
    // LF, "B" the lines start at 0, 3 and 5.
    if (i < n && (p[i] == 13 || p[i] == 10) && p[i] != first) ++i;
    pos = i;
    // After a final line ending this sets length 0, and the text yields one last empty line before
    // the next call returns false.
    lineLengthAt(text, pos, length);
    return true;
}

int32_t formatIntInto(int32_t value, uint8_t* buffer, int32_t high, int32_t pos, int32_t limit) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", value);
    int32_t bound = limit < high + 1 ? limit : high + 1;
    // Nothing is written when the digits do not fit, and the negative result tells the space
    // needed: -4 for 1234. At least one digit is always produced, so the sign is unambiguous.
    if (pos < 0 || pos + n > bound) return -n;
    std::memcpy(buffer + pos, digits, static_cast<size_t>(n));
    return n;
}

} // namespace zt
