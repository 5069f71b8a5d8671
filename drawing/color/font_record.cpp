/*
 * Compares, copies and writes out font records, and reads their text form back. Faces are held by
 * shared pointer, so copying a record copies no string. The writer and the reader take words and
 * separators from the same constants, which keeps the two in step.
 */
#include "drawing/color/font_record.h"

#include <algorithm>
#include <string_view>

#include "drawing/drawing_constants.h"

namespace zt {

FaceName::FaceName(const String& text)
    : text_(text.empty() ? nullptr : std::make_shared<const String>(text)) {}

// The static empty string gives an empty name something to refer to; otherwise the reference lives
// as long as some copy holds the text.
const String& FaceName::text() const {
    static const String none;
    return text_ ? *text_ : none;
}

bool FaceName::operator==(const FaceName& other) const {
    // Copies share a pointer and skip the string comparison; two empty names both hold null and
    // match here too.
    return sharesTextWith(other) || text() == other.text();
}

FontSpec makeFontSpec(const FaceName& face, float size, FontStyle style, RgbTriple textColor, RgbTriple backgroundColor,
                      bool transparent) {
    return {face, size, style, textColor, backgroundColor, transparent};
}

bool assignFontSpecParts(FontSpec& destination, const FontSpec& source, uint32_t mask) {
    bool changed = false;
    if ((mask & fontFacePart) && !(destination.face == source.face)) {
        destination.face = source.face;
        changed = true;
    }
    // A NaN on either side counts as different, so it is copied.
    if ((mask & fontSizePart) && !(destination.size == source.size)) {
        destination.size = source.size;
        changed = true;
    }
    if ((mask & fontStylePart) && destination.style != source.style) {
        destination.style = source.style;
        changed = true;
    }
    // When both sides are transparent and only the backgrounds differ, nothing is copied:
    // destination keeps its own background and the result stays false.
    if ((mask & fontColorsPart) && !sameFontColors(destination, source)) {
        destination.textColor = source.textColor;
        destination.backgroundColor = source.backgroundColor;
        destination.transparent = source.transparent;
        changed = true;
    }
    return changed;
}

bool sameFontFace(const FontSpec& a, const FontSpec& b) {
    return a.face == b.face && a.size == b.size && a.style == b.style;
}

bool sameFontColors(const FontSpec& a, const FontSpec& b) {
    return a.transparent == b.transparent && a.textColor == b.textColor &&
           (a.transparent || a.backgroundColor == b.backgroundColor);
}

FontStyle fontStyleVariant(FontStyle style) {
    return style & (fontBold | fontItalic);
}

String fontStyleSuffix(FontStyle style) {
    String words;
    // Style 5 has bits 0 and 2 set and gives "bold, underline".
    for (int bit = 0; bit < fontStyleWordCount; ++bit) {
        if (!(style & 1 << bit)) continue;
        if (!words.empty()) words += fontStyleFollowingWordPrefix;
        words += fontStyleWords[bit];
    }
    return words;
}

String fontSpecText(const FontSpec& font) {
    return font.face.text() + fontTextSeparator + fontStyleSuffix(font.style);
}

// The face is written before text is searched again, so the two must be different strings.
void parseFontSpecText(const String& text, String& face, FontStyle& style) {
    const std::size_t colon = text.find(fontTextSeparator);
    face = text.substr(0, colon);
    style = 0;
    if (colon == String::npos) return;
    // A missing second ':' gives npos, which min turns into the text's end.
    const std::size_t listEnd = std::min(text.find(fontTextSeparator, colon + 1), text.size());
    std::size_t at = colon + 1;
    // For "Arial:bold, italic" listEnd is 18: the first word spans 6 to 10, the second starts at
    // 11, skips its blank and ends at 18. Then at becomes 19 and the loop stops with style 3.
    for (int word = 0; word < fontStyleWordCount && at <= listEnd; ++word) {
        const std::size_t comma = std::min(text.find(fontStyleListSeparator, at), listEnd);
        std::size_t from = at;
        while (from < comma && (text[from] == u' ' || text[from] == u'\t')) ++from;
        const std::u16string_view w(text.data() + from, comma - from);
        for (int bit = 0; bit < fontStyleWordCount; ++bit)
            if (w == fontStyleWords[bit]) style |= static_cast<FontStyle>(1 << bit);
        at = comma + 1;
    }
}

} // namespace zt
