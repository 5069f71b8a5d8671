/*
 * Turns UTF-8 bytes and UTF-16 units into one stream of code points, then hashes or compares that
 * stream. Two small readers offer the same more/next pair, so one comparison template and one hash
 * template serve both encodings. The UTF-8 reader steps through utf8DecodeStep, which joins
 * surrogates written as two sequences, and hashCodePoint splits them again before mixing bytes, so
 * both encodings of a text reach the same hash. The ELF hashes stand apart and work on single
 * bytes without decoding.
 */
#include "foundation/text/text_hash.h"

#include <algorithm>
#include <bit>

#include "foundation/text/utf16.h"

namespace zt {

namespace {

constexpr int64_t lastCodePoint = 0x10FFFF;

// Needs h below 0x10000000, so that the shift drops no bits, and returns it in that range. The top
// four bits are folded into bits 4 to 7 and then cleared: h 0x01234567 with byte 0x41 becomes
// 0x123456B1, then 0x023456A1.
uint32_t elfStep(uint32_t h, uint8_t byte) {
    h = (h << 4) + byte;
    if (h >= 0x10000000) h = (h ^ ((h >> 28) << 4)) & 0x0FFFFFFF;
    return h;
}

bool isContinuation(uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

void skipContinuations(const uint8_t* bytes, int32_t length, int32_t& position) {
    while (position < length && isContinuation(bytes[position])) ++position;
}

// One sequence, without pairing surrogates.
int32_t decodeSequence(const uint8_t* bytes, int32_t length, int32_t& position) {
    if (position >= length) return -1;
    uint8_t lead = bytes[position++];
    if (lead < 0x80) return lead;
    int32_t size = lead < 0xC0   ? 0
                   : lead < 0xE0 ? 2
                   : lead < 0xF0 ? 3
                   : lead < 0xF8 ? 4
                   : lead < 0xFC ? 5
                   : lead < 0xFE ? 6
                                 : 0;
    // A stray continuation byte, or 0xFE or 0xFF, takes the continuations after it along, so a
    // damaged run counts as one bad sequence.
    if (size == 0) {
        skipContinuations(bytes, length, position);
        return -1;
    }
    // A cut sequence moves position beyond the range, which ends the readers' loops after a single
    // -1.
    if (size - 1 > length - position) {
        position += size - 1;
        return -1;
    }
    // The mask keeps the payload bits of the lead. E2 82 AC starts as 2, becomes 0x82 and ends as
    // 0x20AC. Six bytes carry 31 bits, so the value never turns negative and cannot be mistaken
    // for -1.
    int32_t value = lead & (0x7F >> size);
    for (int32_t k = 1; k < size; ++k) {
        // The byte that does not fit stays unread, so the next call starts with it.
        if (!isContinuation(bytes[position])) return -1;
        value = (value << 6) | (bytes[position++] & 0x3F);
    }
    return value;
}

// What the case-insensitive forms compare and hash: A-Z lowered, other code points folded.
int64_t foldForComparison(int64_t codePoint) {
    if (codePoint < 0 || codePoint > lastCodePoint) return -1;
    if (codePoint < 0x80) return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
    return foldCodePoint(static_cast<uint32_t>(codePoint));
}

int64_t asIs(int64_t codePoint) {
    return codePoint < 0 || codePoint > lastCodePoint ? -1 : codePoint;
}

// Code points of a UTF-8 range.
struct Utf8Reader {
    const uint8_t* bytes;
    int32_t high;
    // A reference, because the reader itself is passed by value and the caller may need to know
    // where reading stopped.
    int32_t& position;
    bool more() const { return position <= high; }
    int64_t next() { return utf8DecodeStep(bytes, high, position); }
};

// Code points of a UTF-16 range, pairs combined.
struct Utf16Reader {
    const Char* units;
    int32_t position;
    int32_t end;
    bool more() const { return position < end; }
    int64_t next() {
        uint32_t unit = units[position++];
        // A surrogate without its partner is returned as it is, just as the UTF-8 reader returns
        // one.
        if (isHighSurrogate(unit) && position < end && isLowSurrogate(units[position]))
            return combineSurrogates(unit, units[position++]);
        return unit;
    }
};

// Both sides are read before the test, so the positions end behind the unequal code points.
// normalize keeps values between -1 and a folded code point, which lets the difference fit the
// result.
template <typename A, typename B> int32_t compareCodePoints(A a, B b, int64_t (*normalize)(int64_t)) {
    while (a.more() && b.more()) {
        int64_t x = normalize(a.next());
        int64_t y = normalize(b.next());
        if (x != y) return static_cast<int32_t>(x - y);
    }
    if (a.more()) return 1;
    return b.more() ? -1 : 0;
}

int32_t compareWithUtf16(const uint8_t* bytes, int32_t high, int32_t from, int32_t to, const String& text,
                         int32_t start, int32_t count, int64_t (*normalize)(int64_t)) {
    int32_t position = from;
    TextRange range = clampTextRange(text.size(), start, count);
    return compareCodePoints(Utf8Reader{bytes, std::min(high, to), position},
                             Utf16Reader{text.data(), range.offset, range.offset + range.count}, normalize);
}

template <typename Reader> uint32_t hashCodePoints(Reader reader, bool ignoreCase) {
    uint32_t h = 0;
    while (reader.more()) {
        int64_t c = reader.next();
        if (ignoreCase) c = foldForComparison(c);
        // A bad sequence (-1) counts as a value beyond every code point.
        h = hashCodePoint(h, c < 0 ? lastCodePoint + 1 : c);
    }
    return h;
}

} // namespace

uint32_t hashBytes(std::string_view text) {
    uint32_t h = 0;
    for (char c : text) h = elfStep(h, static_cast<uint8_t>(c));
    return h;
}

uint32_t hashChars(const String& text) {
    uint32_t h = 0;
    for (Char c : text) h = elfStep(h, static_cast<uint8_t>(c));
    return h;
}

// The arithmetic wraps at 32 bits: h 0 with byte 1 gives 1 - 0x2000, which is 0xFFFFE001.
uint32_t hashMixByte(uint32_t h, uint8_t byte) {
    h += byte;
    return h - std::rotl(h, 13);
}

uint32_t hashMixBytes(uint32_t h, const uint8_t* bytes, int32_t from, int32_t to) {
    for (int32_t i = std::max(from, 0); i <= to; ++i) h = hashMixByte(h, bytes[i]);
    return h;
}

uint32_t hashCodePoint(uint32_t h, int64_t codePoint) {
    if (codePoint < 0 || codePoint > lastCodePoint) return h;
    Char units[2] = {};
    int32_t n = codePointToUtf16(static_cast<uint32_t>(codePoint), units[0], units[1]) ? 2 : 1;
    // Surrogates lie above 0x800 and take the three-byte branch. U+1F600 is mixed as ED A0 BD ED
    // B8 80.
    for (int32_t k = 0; k < n; ++k) {
        uint32_t u = units[k];
        if (u < 0x80) {
            h = hashMixByte(h, static_cast<uint8_t>(u));
        } else if (u < 0x800) {
            h = hashMixByte(h, static_cast<uint8_t>(0xC0 | (u >> 6)));
            h = hashMixByte(h, static_cast<uint8_t>(0x80 | (u & 0x3F)));
        } else {
            h = hashMixByte(h, static_cast<uint8_t>(0xE0 | (u >> 12)));
            h = hashMixByte(h, static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F)));
            h = hashMixByte(h, static_cast<uint8_t>(0x80 | (u & 0x3F)));
        }
    }
    return h;
}

uint32_t hashUtf8(const uint8_t* bytes, int32_t from, int32_t to) {
    int32_t position = from;
    return hashCodePoints(Utf8Reader{bytes, to, position}, false);
}

uint32_t hashUtf8IgnoreCase(const uint8_t* bytes, int32_t from, int32_t to) {
    int32_t position = from;
    return hashCodePoints(Utf8Reader{bytes, to, position}, true);
}

uint32_t hashStringIgnoreCase(const String& text, int32_t start, int32_t count) {
    TextRange range = clampTextRange(text.size(), start, count);
    return hashCodePoints(Utf16Reader{text.data(), range.offset, range.offset + range.count}, true);
}

int32_t utf8DecodeStep(const uint8_t* bytes, int32_t high, int32_t& position) {
    int32_t length = high + 1;
    position = std::max(position, 0);
    int32_t value = decodeSequence(bytes, length, position);
    if (value < 0xD800 || value > 0xDBFF) return value;
    // A pair written as two 3-byte sequences is one code point.
    int32_t next = position;
    // Only a lead from 0xE0 up can start a low surrogate. The second sequence is decoded through a
    // copy of the position, so when it is something else it is left for the next call.
    if (next < length && bytes[next] >= 0xE0 && bytes[next] <= 0xFD) {
        int32_t low = decodeSequence(bytes, length, next);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            position = next;
            return static_cast<int32_t>(combineSurrogates(static_cast<uint32_t>(value), static_cast<uint32_t>(low)));
        }
    }
    return value;
}

int32_t compareUtf8IgnoringCase(const uint8_t* a, int32_t aHigh, const uint8_t* b, int32_t bHigh, int32_t& aPosition,
                                int32_t& bPosition) {
    return compareCodePoints(Utf8Reader{a, aHigh, aPosition}, Utf8Reader{b, bHigh, bPosition}, foldForComparison);
}

int32_t compareUtf8WithUtf16(const uint8_t* bytes, int32_t high, int32_t from, int32_t to, const String& text,
                             int32_t start, int32_t count) {
    return compareWithUtf16(bytes, high, from, to, text, start, count, asIs);
}

int32_t compareUtf8WithUtf16IgnoringCase(const uint8_t* bytes, int32_t high, int32_t from, int32_t to,
                                         const String& text, int32_t start, int32_t count) {
    return compareWithUtf16(bytes, high, from, to, text, start, count, foldForComparison);
}

} // namespace zt
