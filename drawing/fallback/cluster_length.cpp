/*
 * Measures one cluster by looking ahead from its first unit: a surrogate pair, then the units
 * whose table category is a mark.
 */
#include "drawing/fallback/cluster_length.h"

#include "drawing/drawing_constants.h"
#include "drawing/unicode/unicode_char_table.h"
#include "foundation/text/utf16.h"

namespace zt {

int32_t nextClusterLength(const String& text, int32_t position, int32_t end) {
    const auto size = static_cast<int32_t>(text.size());
    if (end > size) end = size;
    int32_t n = 1;
    // With position 3 and end 3 there is no second unit to read, so the answer is 1.
    if (position < 1 || position + 1 > end) return n;
    const auto at = [&](int32_t p) { return text[static_cast<std::size_t>(p - 1)]; };
    if (isHighSurrogate(at(position)) && isLowSurrogate(at(position + 1))) n = 2;
    while (position + n <= end && unicodeCharTable[at(position + n)].category == unicodeMark) ++n;
    return n;
}

} // namespace zt
