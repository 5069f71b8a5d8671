#pragma once
// Font records: a face, a size in points, a style and the text and background colours, copied by
// value. Text layout copies them for every run, so copies share the face text.
#include <cstdint>
#include <memory>

#include "drawing/color/color.h"
#include "foundation/core/types.h"

namespace zt {

// Style bits held in one byte.
using FontStyle = uint8_t;
constexpr FontStyle fontBold = 1;
constexpr FontStyle fontItalic = 2;
constexpr FontStyle fontUnderline = 4;
constexpr FontStyle fontStrikeout = 8;

// The parts assignFontSpecParts copies.
constexpr uint32_t fontFacePart = 1;
constexpr uint32_t fontSizePart = 2;
constexpr uint32_t fontStylePart = 4;
constexpr uint32_t fontColorsPart = 8;

// A face name shared by the copies of a record; the empty name holds no text.
class FaceName {
public:
    FaceName() = default;
    FaceName(const String& text);
    FaceName(const Char* text)
        : FaceName(String(text)) {}

    const String& text() const;
    // Exact, case-sensitive comparison of the texts.
    bool operator==(const FaceName& other) const;
    bool sharesTextWith(const FaceName& other) const { return text_ == other.text_; }

private:
    std::shared_ptr<const String> text_;
};

struct FontSpec {
    FaceName face;
    float size = 0;
    FontStyle style = 0;
    RgbTriple textColor;
    RgbTriple backgroundColor;
    // Set: the background is not filled; clear: the text cell is filled with backgroundColor.
    bool transparent = false;
};

FontSpec makeFontSpec(const FaceName& face, float size, FontStyle style, RgbTriple textColor, RgbTriple backgroundColor,
                      bool transparent);
// Copies the parts the mask selects (fontFacePart, ...) where they differ; true when anything
// changed. The colours go together: text, background and the transparent flag.
bool assignFontSpecParts(FontSpec& destination, const FontSpec& source, uint32_t mask);
// Face, size and style equal; a NaN size is never equal. Colours are not compared.
bool sameFontFace(const FontSpec& a, const FontSpec& b);
// Transparent flags and text colours equal, and the backgrounds too unless both are transparent.
bool sameFontColors(const FontSpec& a, const FontSpec& b);

// 0 regular, 1 bold, 2 italic, 3 bold italic: fonts are covered per variant.
FontStyle fontStyleVariant(FontStyle style);
// The style as words in the order bold, italic, underline, strike-out; empty for no style.
String fontStyleSuffix(FontStyle style);
// The font text form: the face, ':' and the style words.
String fontSpecText(const FontSpec& font);
// Reads the font text form back: the face before the first ':' and the style words of the list
// after it, cut at ','. Blanks and tabs before a word are skipped, those after it are kept (the
// word then matches nothing); only the first four words count, and words match exactly. Style 0
// without a ':'; anything after a second ':' is ignored.
void parseFontSpecText(const String& text, String& face, FontStyle& style);

} // namespace zt
