/*
 * Turns numbers, GUIDs and raw bytes into text and back, and scans, trims and fills in texts.
 * Several public functions are thin fronts over shared workers: intToHex writes hexadecimal and
 * parseHex reads it, the character-set functions differ in the flags they give scan, and both
 * integer parsers call tryParseInt, then throw or fall back when it returns nothing. The byte
 * readers and writers check no bounds, so the caller must vouch for the bytes at the offset.
 */
#include "foundation/helpers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "foundation/errors.h"
#include "foundation/fixed_texts.h"
#include "foundation/random.h"
#include "foundation/utf16.h"
#include "host/kernel/system_random.h"

namespace zt {

const char hexDigits[17] = "0123456789ABCDEF";

namespace {

String fromAscii(const char* begin, const char* end) {
    return String(begin, end);
}

int32_t length(const String& s) {
    return static_cast<int32_t>(s.size());
}

int hexValue(Char c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// A position outside the text counts as a non-digit, so callers need not check the length first.
// value is written only after the last digit passes. More than two digits per byte of T would lose
// the leading ones in the cast.
template <typename T> bool parseHex(const String& text, int32_t position, int32_t count, T& value) {
    uint64_t v = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = position - 1 + i;
        const int digit = at >= 0 && at < length(text) ? hexValue(text[at]) : -1;
        if (digit < 0) return false;
        v = (v << 4) | static_cast<uint64_t>(digit);
    }
    value = static_cast<T>(v);
    return true;
}

// From 128 on, membership depends on the 8-bit code page, so the character is converted before the
// lookup.
bool inSet(const CharSet& set, Char c) {
    if (c >= 256) return false;
    if (c < 128) return set[c];
    const AnsiString converted = toAnsiString(String(1, c));
    return set[converted.size() == 1 ? static_cast<uint8_t>(converted[0]) : '?'];
}

// The first (forward) or last (backward) index in start..end whose membership is wanted.
int32_t scan(const String& text, const CharSet& set, int32_t start, int32_t end, bool backward, bool wanted) {
    // A miss is reported just outside the range: with start 2 and end 5 in a text of eight
    // characters, forward gives 6 and backward gives 1.
    end = std::min(end, length(text));
    const int32_t from = std::max(start, 1);
    if (backward) {
        for (int32_t i = end; i >= from; --i)
            if (inSet(set, text[i - 1]) == wanted) return i;
        return start - 1;
    }
    for (int32_t i = from; i <= end; ++i)
        if (inSet(set, text[i - 1]) == wanted) return i;
    return end + 1;
}

std::optional<int32_t> tryParseInt(const String& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        value = value * 10 + (text[i] - u'0');
        // Lets 2147483648 through for now, since behind a minus sign it is the lowest int32_t.
        // Testing after each digit keeps the 64-bit value from overflowing on long texts.
        if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

String intToStr(int32_t value) {
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return fromAscii(buffer, end);
}

// Fills the zeros from the right and inserts in front once they are used up: 0x1AB with two digits
// puts B and A in place, then inserts 1. A digit is written before the end test, so 0 with
// minDigits 0 still gives "0".
String intToHex(uint64_t value, int32_t minDigits) {
    String out(static_cast<std::size_t>(std::max(minDigits, 0)), u'0');
    std::size_t unfilled = out.size();
    for (;;) {
        const Char digit = static_cast<Char>(hexDigits[value & 15]);
        if (unfilled > 0)
            out[--unfilled] = digit;
        else
            out.insert(out.begin(), digit);
        const bool last = value < 16;
        value >>= 4;
        if (last && unfilled == 0) break;
    }
    return out;
}

String intToStrPadded(int32_t value, int32_t width, Char pad) {
    const String digits = intToStr(value);
    if (length(digits) >= width) return digits;
    return String(static_cast<std::size_t>(width - length(digits)), pad) + digits;
}

String floatToStr(double value, int32_t decimals) {
    char buffer[400];
    const int precision = std::max(decimals, 0);
    // Fixed notation would spell out hundreds of digits for huge values; those get an exponent.
    const auto format = std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::scientific;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    String text = fromAscii(buffer, result.ptr);
    // 2.50 becomes 2.5 and 3.00 becomes 3, but an exponent must keep its zeros: 1.00e+20 would
    // otherwise be cut to 1.00e+2.
    const bool plainFraction = text.find(u'.') != String::npos && text.find_first_of(u"eE") == String::npos;
    if (decimals > 0 && plainFraction) {
        while (text.back() == u'0') text.pop_back();
        if (text.back() == u'.') text.pop_back();
    }
    return text;
}

// index is added to the pointer and so counts from 0, unlike the text positions.
String copyCharsToString(const Char* chars, int32_t index, int32_t count) {
    if (!chars || count <= 0) return {};
    return String(chars + index, static_cast<std::size_t>(count));
}

// Built from single bytes, so neither the alignment of the address nor the machine's byte order
// affects the result.
int32_t readInt32At(const uint8_t* bytes, int32_t offset) {
    const uint8_t* p = bytes + offset;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int64_t readInt64At(const uint8_t* bytes, int32_t offset) {
    // The halves are joined unsigned: a negative low half would extend its sign and overwrite the
    // high half with ones.
    const auto low = static_cast<uint32_t>(readInt32At(bytes, offset));
    const auto high = static_cast<uint32_t>(readInt32At(bytes, offset + 4));
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

float readFloatAt(const uint8_t* bytes, int32_t offset) {
    return std::bit_cast<float>(static_cast<uint32_t>(readInt32At(bytes, offset)));
}

void writeInt32At(int32_t value, uint8_t* bytes, int32_t offset) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void writeFloatAt(float value, uint8_t* bytes, int32_t offset) {
    writeInt32At(std::bit_cast<int32_t>(value), bytes, offset);
}

int32_t readBigEndianInt32At(const uint8_t* bytes, int32_t offset) {
    const uint8_t* p = bytes + offset;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]));
}

bool bytesEqual(const void* a, const void* b, int32_t length) {
    return length <= 0 || std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
}

bool guidsEqual(const Guid& a, const Guid& b) {
    return bytesEqual(&a, &b, sizeof(Guid));
}

int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

void createGuid(Guid& guid) {
    uint8_t bytes[16];
    // When the system's random source fails, the process's own generator fills all 16 bytes
    // instead.
    if (!host::getRandomBytes(bytes, sizeof bytes))
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(processRandomBelow(256));
    // Version 4 (random) in the high nibble of data3, the RFC 4122 variant in data4[0].
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    // Six random bits stay below the fixed top bits 10, so the fourth printed group starts with 8,
    // 9, A or B.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    static_assert(sizeof(Guid) == sizeof bytes);
    std::memcpy(&guid, bytes, sizeof bytes);
}

String guidToString(const Guid& guid) {
    String out =
        u"{" + intToHex(guid.data1, 8) + u"-" + intToHex(guid.data2, 4) + u"-" + intToHex(guid.data3, 4) + u"-";
    for (int i = 0; i < 8; ++i) {
        if (i == 2) out += u'-';
        out += intToHex(guid.data4[i], 2);
    }
    return out + u"}";
}

bool stringToGuid(const String& text, Guid& guid) {
    // 32 digits, four dashes and two braces make 38. The fields are gathered in a local copy, so
    // guid keeps its old value when a later digit fails.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') return false;
    for (int32_t dash : {10, 15, 20, 25})
        if (text[dash - 1] != u'-') return false;
    Guid parsed{};
    if (!parseHexDigits(text, 2, 8, parsed.data1) || !parseHexDigits(text, 11, 4, parsed.data2) ||
        !parseHexDigits(text, 16, 4, parsed.data3))
        return false;
    // 1-based starts of the digit pairs; the step from 23 to 26 passes the dash at 25.
    const int32_t bytePositions[8] = {21, 23, 26, 28, 30, 32, 34, 36};
    for (int i = 0; i < 8; ++i)
        if (!parseHexDigits(text, bytePositions[i], 2, parsed.data4[i])) return false;
    guid = parsed;
    return true;
}

bool parseHexDigits(const String& text, int32_t position, int32_t count, uint32_t& value) {
    return parseHex(text, position, count, value);
}

bool parseHexDigits(const String& text, int32_t position, int32_t count, uint16_t& value) {
    return parseHex(text, position, count, value);
}

bool parseHexDigits(const String& text, int32_t position, int32_t count, uint8_t& value) {
    return parseHex(text, position, count, value);
}

CharSet makeCharSet(const char* members) {
    CharSet set;
    // The terminator ends the list, so character 0 cannot be a member. Without the cast, a byte
    // from 0x80 on could become a negative, hence huge, index.
    for (const char* p = members; *p; ++p) set.set(static_cast<uint8_t>(*p));
    return set;
}

int32_t skipCharsInSet(const String& text, const CharSet& set, int32_t start) {
    return scan(text, set, start, length(text), false, false);
}

int32_t skipCharsInSet(const String& text, const CharSet& set, int32_t start, int32_t end, bool backward) {
    return scan(text, set, start, end, backward, false);
}

int32_t findCharInSet(const String& text, const CharSet& set, int32_t start) {
    return scan(text, set, start, length(text), false, true);
}

int32_t findCharInSet(const String& text, const CharSet& set, int32_t start, int32_t end, bool backward) {
    return scan(text, set, start, end, backward, true);
}

String trimPadChar(const String& text) {
    const std::size_t first = text.find_first_not_of(padChar);
    if (first == String::npos) return {};
    return text.substr(first, text.find_last_not_of(padChar) - first + 1);
}

String trimRightControl(const String& text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] <= padChar) --end;
    return text.substr(0, end);
}

// With two arguments, "%1-%3" gives the first argument and a dash. The whole run of digits is the
// number, so "%12" means argument 12 and vanishes here.
String formatNumberedArgs(const String& pattern, std::span<const String> args) {
    String out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] != u'%') {
            out += pattern[i++];
            continue;
        }
        ++i;
        std::size_t number = 0;
        bool tooLarge = false;
        for (; i < pattern.size() && pattern[i] >= u'0' && pattern[i] <= u'9'; ++i) {
            number = number * 10 + (pattern[i] - u'0');
            // Once set it stays set, so a digit run long enough to wrap number cannot land on a
            // valid argument.
            tooLarge = tooLarge || number > args.size();
        }
        if (!tooLarge && number >= 1 && number <= args.size()) out += args[number - 1];
    }
    return out;
}

int32_t parseInt(const String& text) {
    if (const auto value = tryParseInt(text)) return *value;
    const String args[] = {text};
    // A % inside the rejected text reaches the message intact.
    throw Exception(utf16ToUtf8(formatNumberedArgs(texts::notAnInteger, args)));
}

int32_t parseIntDefault(const String& text, int32_t fallback) {
    return tryParseInt(text).value_or(fallback);
}

} // namespace zt
