#pragma once
// One face of a font file, opened with FreeType, and what its tables say in font units. Each
// face has a FreeType library of its own and one lock, so that threads measuring different
// faces never wait for each other; every use of the FreeType face holds the lock. HarfBuzz
// shapes with a font of its own over the same file, in font units, which any thread may use
// without the lock.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

struct hb_font_t;

namespace host {

// The tables' values in font units (y up), with the fallbacks a face without OS/2 gets.
struct FaceFacts {
    int32_t unitsPerEm = 0;
    int32_t winAscent = 0, winDescent = 0; // both positive
    int32_t hheaAscent = 0, hheaDescent = 0, hheaLineGap = 0;
    int32_t typoAscent = 0, typoDescent = 0, typoLineGap = 0;
    int32_t averageWidth = 0, maxAdvance = 0;
    int32_t weight = 400;
    int32_t capHeight = 0, xHeight = 0;
    int32_t strikeoutPosition = 0, strikeoutSize = 0;
    int32_t underlinePosition = 0, underlineThickness = 0;
    int32_t subscriptSizeX = 0, subscriptSizeY = 0, subscriptOffsetX = 0, subscriptOffsetY = 0;
    int32_t superscriptSizeX = 0, superscriptSizeY = 0, superscriptOffsetX = 0, superscriptOffsetY = 0;
    int32_t boxLeft = 0, boxBottom = 0, boxRight = 0, boxTop = 0;
    int32_t caretSlopeRise = 1, caretSlopeRun = 0;
    double italicAngle = 0; // degrees, negative leaning right
    uint32_t fsSelection = 0, fsType = 0;
    int32_t lowestRecommendedPpem = 0;
    std::array<uint8_t, 10> panose{};
    bool monospaced = false;
    bool trueType = false; // glyf outlines
    bool scalable = false;
    // A symbol font's characters sit at U+F000 plus their byte.
    bool symbolCharacters = false;
    char16_t firstChar = 0, lastChar = 0, defaultChar = 0, breakChar = 0;
    std::u16string familyName, styleName, fullName, uniqueName;
};

class FontFace {
public:
    // The cached face of a file, opened on first use; null when FreeType cannot open it.
    static std::shared_ptr<FontFace> open(const std::string& file, int32_t index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FaceFacts& facts() const { return facts_; }
    // Held around every use of face().
    std::mutex& lock() { return lock_; }
    FT_Face face() const { return face_; }
    FT_Library library() const { return library_; }
    // The glyph of a character; 0 (the missing-glyph glyph) when it has none. Under lock().
    uint32_t glyphIndex(char32_t character) const;
    // HarfBuzz's font of the face, scaled to font units.
    hb_font_t* shaper() const { return shaper_; }

private:
    FontFace() = default;
    void readFacts();

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t* shaper_ = nullptr;
    std::mutex lock_;
    FaceFacts facts_;
};

} // namespace host
