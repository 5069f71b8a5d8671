/*
 * Converts names between UTF-16 and the system's bytes so that names read as bytes survive the
 * round trip. wideName decodes well-formed UTF-8 and turns each other byte into one unit above
 * escapeBase; nativeName turns those units back into single bytes and encodes the rest as UTF-8.
 * The round trip holds because decodeUtf8 refuses encoded surrogates, so an escape cannot be
 * confused with decoded text.
 */
#include "host/kernel/file_names.h"

#include <cstdint>

namespace host {

namespace {

constexpr char32_t escapeBase = 0xDC00;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 leaves 0xF600: the upper ten bits give 0xD83D, the lower ten 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Length of the well-formed UTF-8 sequence at i and its code point; 0 when malformed.
std::size_t decodeUtf8(const std::string& s, std::size_t i, char32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b = byte(i);
    std::size_t n;
    char32_t minimum;
    if (b < 0x80) {
        c = b;
        return 1;
    }
    // 0xC0 and 0xC1 could begin only overlong forms, and 0x80 to 0xBF are continuation bytes, so
    // none of them starts a sequence. For C3 A9, c starts as 3 and becomes (3 << 6) | 0x29 =
    // U+00E9.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, c = b & 0x1F, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, c = b & 0x0F, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, c = b & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string counts as malformed, and its bytes are escaped
    // one by one.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (c < minimum || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return n;
}

} // namespace

std::string nativeName(const std::u16string& name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t u = name[i];
        // Pairs are tested before escapes, because the low half of a real pair may itself lie in
        // DC80..DCFF.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (u >= escapeBase + 0x80 && u <= escapeBase + 0xFF) {
            out += static_cast<char>(u - escapeBase);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Other lone surrogates stand for no byte and have no UTF-8 form, so they become
            // U+FFFD and do not come back.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::u16string wideName(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c;
        const std::size_t n = decodeUtf8(bytes, i, c);
        if (n == 0) {
            // Bytes below 0x80 always decode, so the unit is at least 0xDC80: byte 0xFF becomes
            // 0xDCFF. Moving on by a single byte lets a valid sequence right after it decode
            // normally.
            out += static_cast<char16_t>(escapeBase + static_cast<uint8_t>(bytes[i]));
            ++i;
        } else {
            appendUtf16(out, c);
            i += n;
        }
    }
    return out;
}

} // namespace host
