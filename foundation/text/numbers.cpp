/*
 * Converts integers and floats to text and back, and does small integer arithmetic. Decimal output
 * is written by std::to_chars into a stack buffer and then widened, while hexadecimal output is
 * built digit by digit from hexDigits. Both decimal parsers rest on tryParseInt and differ only in
 * what a failure becomes: an Exception or the fallback. The parseHexDigits overloads share the
 * parseHex template, which writes the caller's value only on success.
 */
#include "foundation/text/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "foundation/core/errors.h"
#include "foundation/fixed_texts.h"
#include "foundation/text/numbered_args.h"
#include "foundation/text/utf16.h"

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

// Digits beyond the width of T push the leading ones out: "1234" read into a uint8_t gives 0x34. A
// count of 0 or less succeeds with the value 0.
template <typename T> bool parseHex(const String& text, int32_t position, int32_t count, T& value) {
    uint64_t v = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = position - 1 + i;
        // A position outside the text counts as a non-digit, so a range that runs past the end
        // fails.
        const int digit = at >= 0 && at < length(text) ? hexValue(text[at]) : -1;
        if (digit < 0) return false;
        v = (v << 4) | static_cast<uint64_t>(digit);
    }
    value = static_cast<T>(v);
    return true;
}

std::optional<int32_t> tryParseInt(const String& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Empty text and a lone sign are not numbers.
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        value = value * 10 + (text[i] - u'0');
        // Tested after each digit so the 64-bit value cannot overflow on long input. 2147483648
        // passes here because it is valid behind a minus sign; the check after negation rejects it
        // otherwise.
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

// Digits fill the prepared zeros from the right, and are inserted in front once those run out.
// 0x1A gives "001A" for 4 digits and still "1A" for 1.
String intToHex(uint64_t value, int32_t minDigits) {
    String out(static_cast<std::size_t>(std::max(minDigits, 0)), u'0');
    std::size_t unfilled = out.size();
    for (;;) {
        const Char digit = static_cast<Char>(hexDigits[value & 15]);
        if (unfilled > 0)
            out[--unfilled] = digit;
        else
            out.insert(out.begin(), digit);
        // Taken before the shift, so the value 0 still yields one digit.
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
    // Only a plain fraction may lose zeros: 1.50 becomes 1.5 and 2.00 becomes 2, but stripping
    // 1.00e+20 would damage its exponent.
    const bool plainFraction = text.find(u'.') != String::npos && text.find_first_of(u"eE") == String::npos;
    if (decimals > 0 && plainFraction) {
        while (text.back() == u'0') text.pop_back();
        if (text.back() == u'.') text.pop_back();
    }
    return text;
}

int32_t parseInt(const String& text) {
    if (const auto value = tryParseInt(text)) return *value;
    const String args[] = {text};
    throw Exception(utf16ToUtf8(formatNumberedArgs(texts::notAnInteger, args)));
}

int32_t parseIntDefault(const String& text, int32_t fallback) {
    return tryParseInt(text).value_or(fallback);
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

int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

// Doubling both sides adds half of b without fractions: 7 / 2 is computed as (14 + 2) / 4 = 4, and
// 4 / 3 as (8 + 3) / 6 = 1.
int64_t roundedQuotient(int64_t a, int64_t b) {
    return (2 * a + b) / (2 * b);
}

} // namespace zt
