/*
 * Turns colour text into a Color: the text is cut at commas, and the field count picks between
 * separate channels and one packed value with optional alpha.
 */
#include "drawing/color/color_text.h"

#include "drawing/drawing_constants.h"

namespace zt {

bool parseColorField(const SplitText& split, int32_t index, int32_t fallback, int32_t& value) {
    int32_t start, length;
    if (split.fieldRange(index, start, length) && split.text().byteAt(start) == '#') {
        // The digit range leaves out the '#', hence start + 1 and length - 1.
        value =
            static_cast<int32_t>(split.text().parseHexRange(static_cast<uint32_t>(fallback), start + 1, length - 1));
        return true;
    }
    value = split.fieldInt(index, fallback);
    return false;
}

Color parseColor(const Utf8Text& text, Color fallback) {
    SplitText split;
    split.split(text, ',');
    const int32_t fields = split.fieldCount();
    if (fields < 1 || fields > 4) return fallback;
    if (fields >= 3)
        return makeColor(split.fieldInt(0, 0), split.fieldInt(1, 0), split.fieldInt(2, 0), split.fieldInt(3, 255));

    int32_t value;
    // '#' colours are written RRGGBB, decimal ones are GDI colour references (red lowest).
    const bool hex = parseColorField(split, 0, 0, value);
    // The same value reads both ways: "#0000FF" is blue, while decimal "255" has its red in the
    // low byte.
    const int low = value & 0xFF, middle = value >> 8 & 0xFF, high = value >> 16 & 0xFF;
    int32_t alpha;
    parseColorField(split, 1, 255, alpha);
    // Without this cap makeColor would mask 256 to alpha 0.
    if (alpha >= 255) alpha = 255;
    return hex ? makeColor(high, middle, low, alpha) : makeColor(low, middle, high, alpha);
}

Color parseColor(const Utf8Text& text) {
    return parseColor(text, transparentColor);
}

Color parseColor(const String& text) {
    return parseColor(toUtf8Text(text), transparentColor);
}

} // namespace zt
