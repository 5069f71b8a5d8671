/*
 * Converts text between UTF-16 strings, UTF-8 and the code pages of the system. Each UTF-8
 * direction runs in two passes that must agree: one measures, the other fills storage of exactly
 * that size. For decoding these are classifyUtf8, which also validates, and decodeUtf8Into; for
 * encoding, utf8LengthOfUtf16 and encodeUtf8Into. Ranges go through clampTextRange, which turns a
 * 1-based start into a 0-based offset. Code page conversions are left to the host calls, with a
 * stack buffer for short input.
 */
#include "foundation/text/utf16.h"

#include <algorithm>
#include <string>

#include "foundation/core/assert.h"
#include "host/kernel/code_pages.h"

namespace zt {

namespace {

// Short conversions go through stack buffers of these sizes and allocate only the result.
constexpr int32_t wideStackUnits = 2047;
constexpr int32_t narrowStackBytes = 4095;

// A surrogate counts as three bytes, so a pair takes six. encodeUtf8Into relies on the same
// lengths, and encodeWhole asserts that the two agree.
int32_t utf8LengthOfUnit(Char unit) {
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

// The number of continuation bytes a lead byte takes, or -1 for a byte that cannot lead.
int32_t continuationCount(uint8_t lead) {
    if (lead < 0x80) return 0;
    if (lead < 0xC0) return -1;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    return -1;
}

bool isContinuation(uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// Decodes count bytes from offset; an empty text and false for invalid or cut input.
bool decodeChecked(const uint8_t* bytes, int32_t offset, int32_t count, String& text) {
    // Cleared first, so that the failing path leaves no old content behind.
    text.clear();
    int32_t position = offset;
    int32_t units = 0;
    switch (classifyUtf8(bytes, offset + count, position, units, offset + count)) {
    case utf8Empty:
        return true;
    case utf8Ascii:
        // Seven-bit bytes equal their UTF-16 units, so they are widened in place of being decoded.
        text.assign(bytes + offset, bytes + offset + count);
        return true;
    case utf8Multibyte:
        // decodeUtf8Into does not resize the text; it asserts that the units fit exactly.
        text.resize(units);
        decodeUtf8Into(bytes, offset, offset + count, text);
        return true;
    default:
        return false;
    }
}

template <typename Container> Container encodeWhole(const String& text, int32_t start, int32_t count) {
    TextRange range = clampTextRange(text.size(), start, count);
    // The callees take 1-based starts and clamp again, hence the offset plus one.
    int32_t length = utf8LengthOfUtf16(text, range.offset + 1, range.count);
    Container out(length, 0);
    int32_t offset = 0;
    int32_t used = encodeUtf8Into(text, range.offset + 1, range.count, reinterpret_cast<uint8_t*>(out.data()), length,
                                  offset, length);
    ZT_ASSERT(used == range.count && offset == length, "UTF-8 length disagrees with the encoding");
    return out;
}

} // namespace

TextRange clampTextRange(std::size_t length, int32_t start, int32_t count) {
    // Computed in 64 bits, so extreme arguments cannot overflow. With length 5, start 4 and count
    // 10 the result is offset 3, count 2; start 9 gives offset 5, count 0. Raising a start below 1
    // does not shorten the count.
    int64_t offset = std::max<int64_t>(start, 1) - 1;
    int64_t available = std::max<int64_t>(static_cast<int64_t>(length) - offset, 0);
    int64_t n = std::clamp<int64_t>(count, 0, available);
    return {static_cast<int32_t>(std::min<int64_t>(offset, static_cast<int64_t>(length))), static_cast<int32_t>(n)};
}

int32_t textLength(const Char* text) {
    return text ? static_cast<int32_t>(std::char_traits<Char>::length(text)) : 0;
}

bool codePointToUtf16(uint32_t codePoint, Char& first, Char& second) {
    ZT_ASSERT(codePoint <= 0x10FFFF, "code point above U+10FFFF");
    if (codePoint < 0x10000) {
        first = static_cast<Char>(codePoint);
        return false;
    }
    // U+1F600 less 0x10000 is 0xF600, whose upper bits give 0x3D and so 0xD83D. The subtraction
    // leaves the low ten bits alone, so the second unit takes them straight from the code point:
    // 0x200 gives 0xDE00. For a single unit, second stays untouched.
    first = static_cast<Char>(((codePoint - 0x10000) >> 10) | 0xD800);
    second = static_cast<Char>((codePoint & 0x3FF) | 0xDC00);
    return true;
}

int32_t utf8LengthOfUtf16(const String& text, int32_t start, int32_t count) {
    TextRange range = clampTextRange(text.size(), start, count);
    int32_t length = 0;
    for (int32_t i = range.offset; i < range.offset + range.count; ++i) length += utf8LengthOfUnit(text[i]);
    return length;
}

AnsiString utf16ToUtf8(const String& text) {
    return utf16ToUtf8(text, 1, static_cast<int32_t>(text.size()));
}

AnsiString utf16ToUtf8(const String& text, int32_t start, int32_t count) {
    return encodeWhole<AnsiString>(text, start, count);
}

Bytes utf16ToUtf8Bytes(const String& text, int32_t start, int32_t count) {
    return encodeWhole<Bytes>(text, start, count);
}

int32_t encodeUtf8Into(const String& text, int32_t start, int32_t count, uint8_t* buffer, int32_t bufferLength,
                       int32_t& offset, int32_t limit) {
    // Unlike in clampTextRange, a start below 1 is refused here and nothing is written.
    if (start < 1 || offset < 0) return 0;
    TextRange range = clampTextRange(text.size(), start, count);
    int32_t stop = std::min(limit, bufferLength);
    int32_t used = 0;
    while (used < range.count && offset < stop) {
        Char unit = text[range.offset + used];
        int32_t length = utf8LengthOfUnit(unit);
        // Stopping before a sequence that does not fit lets a caller go on at start plus the
        // returned count. With room for three bytes, an "A" followed by U+20AC writes one byte and
        // returns 1.
        if (length > stop - offset) break;
        uint8_t* out = buffer + offset;
        if (length == 1) {
            out[0] = static_cast<uint8_t>(unit);
        } else if (length == 2) {
            out[0] = static_cast<uint8_t>(0xC0 | (unit >> 6));
            out[1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
        } else {
            out[0] = static_cast<uint8_t>(0xE0 | (unit >> 12));
            out[1] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
            out[2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
        }
        offset += length;
        ++used;
    }
    return used;
}

Utf8Class classifyUtf8(const uint8_t* bytes, int32_t length, int32_t& position, int32_t& unitCount, int32_t end) {
    end = std::min(end, length);
    position = std::max(position, 0);
    unitCount = 0;
    if (position >= end) return utf8Empty;
    bool multibyte = false;
    while (position < end) {
        int32_t more = continuationCount(bytes[position]);
        if (more < 0) return utf8Invalid;
        // The continuation bytes that are present are checked before the cut is reported. At the
        // end of the input E2 41 is therefore invalid, while E2 82 is truncated and may be
        // completed by more input.
        for (int32_t k = 1; k <= more && position + k < end; ++k)
            if (!isContinuation(bytes[position + k])) return utf8Invalid;
        if (more >= end - position) return utf8Truncated;
        // Shorter sequences cannot exceed 0xFFFF, so only this form needs its value for the count.
        if (more == 3) {
            uint32_t value = (bytes[position] & 0x07u) << 18 | (bytes[position + 1] & 0x3Fu) << 12 |
                             (bytes[position + 2] & 0x3Fu) << 6 | (bytes[position + 3] & 0x3Fu);
            // Beyond U+10FFFF there is no UTF-16 form; an overlong form of a BMP value is one unit.
            if (value > 0x10FFFF) return utf8Invalid;
            unitCount += value > 0xFFFF ? 2 : 1;
        } else {
            ++unitCount;
        }
        multibyte = multibyte || more > 0;
        // Moved only after the whole sequence has been accepted, so an early return leaves
        // position at its lead byte.
        position += more + 1;
    }
    return multibyte ? utf8Multibyte : utf8Ascii;
}

void decodeUtf8Into(const uint8_t* bytes, int32_t from, int32_t to, String& text) {
    std::size_t unit = 0;
    int32_t position = from;
    while (position < to) {
        uint8_t lead = bytes[position++];
        int32_t more = continuationCount(lead);
        ZT_ASSERT(more >= 0, "invalid UTF-8 lead byte");
        ZT_ASSERT(more <= to - position, "UTF-8 sequence cut by the end");
        // The mask strips the length bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three
        // continuations. F0 9F 98 80 goes through 0, 0x1F and 0x7D8 to 0x1F600.
        uint32_t value = more == 0 ? lead : lead & (0x3F >> more);
        for (int32_t k = 0; k < more; ++k) {
            uint8_t next = bytes[position++];
            ZT_ASSERT(isContinuation(next), "invalid UTF-8 continuation byte");
            value = (value << 6) | (next & 0x3F);
        }
        Char first = 0, second = 0;
        // A surrogate written as a three-byte sequence is stored as one unit, so two such
        // sequences form the pair again.
        bool pair = value > 0xFFFF && codePointToUtf16(value, first, second);
        if (!pair) first = static_cast<Char>(value);
        ZT_ASSERT(unit + (pair ? 2 : 1) <= text.size(), "UTF-8 needs more units than the text holds");
        text[unit++] = first;
        if (pair) text[unit++] = second;
    }
    ZT_ASSERT(unit == text.size(), "UTF-8 needs fewer units than the text holds");
}

String utf8ToUtf16(const AnsiString& bytes) {
    return utf8ToUtf16(bytes, 1, static_cast<int32_t>(bytes.size()));
}

String utf8ToUtf16(const AnsiString& bytes, int32_t start, int32_t count) {
    TextRange range = clampTextRange(bytes.size(), start, count);
    String text;
    // The result can be ignored, because a failure leaves the text empty.
    decodeChecked(reinterpret_cast<const uint8_t*>(bytes.data()), range.offset, range.count, text);
    return text;
}

String utf8BytesToUtf16(const Bytes& bytes, int32_t offset, int32_t count) {
    String text;
    tryUtf8ToUtf16(bytes.data(), static_cast<int32_t>(bytes.size()), offset, count, text);
    return text;
}

bool tryUtf8ToUtf16(const uint8_t* bytes, int32_t length, int32_t position, int32_t count, String& text) {
    // The position is 0-based here, and the added one turns it into the start that clampTextRange
    // expects.
    TextRange range = clampTextRange(std::max(length, 0), std::max(position, 0) + 1, count);
    return decodeChecked(bytes, range.offset, range.count, text);
}

String multiByteToUtf16(const AnsiString& bytes, int32_t start, int32_t count, uint32_t codePage) {
    TextRange range = clampTextRange(bytes.size(), start, count);
    if (range.count == 0) return {};
    const char* source = bytes.data() + range.offset;
    if (range.count <= wideStackUnits) {
        char16_t buffer[wideStackUnits];
        int32_t units = host::MultiByteToWideChar(codePage, 0, source, range.count, buffer, wideStackUnits);
        return units < 1 ? String() : String(buffer, units);
    }
    // No code page turns a byte into more than one unit.
    String text(range.count, 0);
    int32_t units = host::MultiByteToWideChar(codePage, 0, source, range.count, text.data(), range.count);
    // Cuts the text to the units written; a failed conversion leaves it empty.
    text.resize(std::max(units, 0));
    return text;
}

String fromAnsiString(const AnsiString& text) {
    return multiByteToUtf16(text, 1, static_cast<int32_t>(text.size()), host::CP_ACP);
}

Bytes utf16ToMultiByte(const String& text, int32_t start, int32_t count, uint32_t codePage) {
    TextRange range = clampTextRange(text.size(), start, count);
    if (range.count == 0) return {};
    const char16_t* source = text.data() + range.offset;
    // Two bytes for each unit and two to spare. Up to 2046 units stay on the stack; 2047 give an
    // estimate of 4096 and go to the heap. UTF-8 as the code page can need three bytes for a unit,
    // which is when the sizing call below comes in.
    int64_t estimate = (static_cast<int64_t>(range.count) + 1) * 2;
    if (estimate < narrowStackBytes) {
        char buffer[narrowStackBytes];
        int32_t length =
            host::WideCharToMultiByte(codePage, 0, source, range.count, buffer, narrowStackBytes, nullptr, nullptr);
        if (length > 0) return Bytes(buffer, buffer + length);
    } else {
        Bytes out(estimate);
        int32_t length =
            host::WideCharToMultiByte(codePage, 0, source, range.count, reinterpret_cast<char*>(out.data()),
                                      static_cast<int32_t>(std::min<int64_t>(estimate, 0x7FFFFFFF)), nullptr, nullptr);
        if (length > 0) {
            out.resize(length);
            return out;
        }
    }
    // The estimate was too small (or the conversion failed): ask for the size and convert again.
    int32_t needed = host::WideCharToMultiByte(codePage, 0, source, range.count, nullptr, 0, nullptr, nullptr);
    if (needed < 1) return {};
    Bytes out(needed);
    int32_t length = host::WideCharToMultiByte(codePage, 0, source, range.count, reinterpret_cast<char*>(out.data()),
                                               needed, nullptr, nullptr);
    out.resize(std::max(length, 0));
    return out;
}

AnsiString toAnsiString(const String& text) {
    Bytes bytes = utf16ToMultiByte(text, 1, static_cast<int32_t>(text.size()), host::CP_ACP);
    return AnsiString(bytes.begin(), bytes.end());
}

} // namespace zt
