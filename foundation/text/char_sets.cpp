/*
 * Scans text for the first or last character inside or outside a set, and trims or copies text.
 * The public skip and find functions share one loop, scan, and differ only in the direction and
 * the membership that ends the search. Each character goes through inSet, which turns a UTF-16
 * unit into an index of the 256-bit set.
 */
#include "foundation/text/char_sets.h"

#include <algorithm>

#include "foundation/text/utf16.h"

namespace zt {

namespace {

int32_t length(const String& s) {
    return static_cast<int32_t>(s.size());
}

bool inSet(const CharSet& set, Char c) {
    if (c >= 256) return false;
    if (c < 128) return set[c];
    const AnsiString converted = toAnsiString(String(1, c));
    // Where char is signed, a byte from 128 up would be negative and index outside the set without
    // the cast.
    return set[converted.size() == 1 ? static_cast<uint8_t>(converted[0]) : '?'];
}

// The first (forward) or last (backward) index in start..end whose membership is wanted.
int32_t scan(const String& text, const CharSet& set, int32_t start, int32_t end, bool backward, bool wanted) {
    end = std::min(end, length(text));
    // Raised to 1 so that text[i - 1] never reads before the text.
    const int32_t from = std::max(start, 1);
    if (backward) {
        for (int32_t i = end; i >= from; --i)
            if (inSet(set, text[i - 1]) == wanted) return i;
        // Built from start as passed, not from the raised value, so a backward miss with start 1
        // gives 0.
        return start - 1;
    }
    for (int32_t i = from; i <= end; ++i)
        if (inSet(set, text[i - 1]) == wanted) return i;
    return end + 1;
}

} // namespace

CharSet makeCharSet(const char* members) {
    CharSet set;
    // The terminator ends the list, so character 0 cannot become a member this way.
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
    // Text of pad characters alone ends here; substr would throw for npos.
    if (first == String::npos) return {};
    return text.substr(first, text.find_last_not_of(padChar) - first + 1);
}

String trimRightControl(const String& text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] <= padChar) --end;
    return text.substr(0, end);
}

String copyCharsToString(const Char* chars, int32_t index, int32_t count) {
    if (!chars || count <= 0) return {};
    return String(chars + index, static_cast<std::size_t>(count));
}

} // namespace zt
