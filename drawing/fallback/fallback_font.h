#pragma once
// A face font fallback has seen: the code points it covers per style variant, its default
// glyph, and the size at which it lines up with a requested font.
#include <atomic>
#include <cstdint>

#include "drawing/color/font_record.h"
#include "drawing/fallback/code_point_set.h"
#include "drawing/fallback/font_coverage.h"
#include "drawing/text/text_extents.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

constexpr int32_t fontStyleVariantCount = 4;

class FallbackFont : public RefCountedObject {
public:
    // pitchClass: bit 0 of the font's pitch-and-family metric (1 = variable pitch).
    FallbackFont(const FontSpec& font, uint8_t pitchClass);

    const FontSpec& font() const { return font_; }
    uint8_t pitchClass() const { return pitchClass_; }
    int32_t defaultChar() const { return defaultChar_; }
    int32_t defaultGlyph() const { return defaultGlyph_; }
    bool coverageReady() const { return coverageReady_; }
    // The variant's set (0 regular, 1 bold, 2 italic, 3 bold italic); null before it is filled.
    CodePointSet* coverage(int32_t variant) const;

    // Reads the default character and its glyph, then fills the coverage; answers coverageReady.
    bool prepareCoverage(CoverageFunction coverageFn);
    void computeCoverage(CoverageFunction coverageFn);
    // How many code units from the 1-based start (at most count) the variant covers, with GDI's
    // glyph test as a second opinion where characters merge into fewer glyphs.
    int32_t coveredLength(int32_t variant, const String& text, int32_t start, int32_t count,
                          CoverageFunction coverageFn);
    // The size in points at which this face's ascent first exceeds the target's, cached per
    // target extents and requested style.
    double fittedSize(const FontExtents& target, const FontSpec& requested, int32_t dpi);
    // How often fittedSize measured the face (each measurement makes and selects a font).
    int32_t measurements() const { return measurements_; }

protected:
    void teardown() override;

private:
    void releaseCoverage();
    int32_t ascentAt(const FontSpec& face, double size, int32_t dpi);

    uint8_t pitchClass_;
    CodePointSet* coverage_[fontStyleVariantCount] = {};
    FontSpec font_;
    int32_t defaultChar_ = 0;
    int32_t defaultGlyph_ = 0;
    FontStyle fittedStyle_ = 0;
    FontExtents fittedKey_;
    double fittedSize_ = 0;
    bool fittedValid_ = false;
    bool coverageReady_ = false;
    int32_t measurements_ = 0;
};

// Ascent, descent and height of the font made at dpi and selected into a screen context.
void fontExtentsAtDpi(FontExtents& out, const FontSpec& font, int32_t dpi);

// The style of a variant: bold for 1, italic for 2, both for 3.
FontStyle variantStyle(int32_t variant);

} // namespace zt
