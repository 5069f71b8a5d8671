#pragma once
// A face at one size in pixels per em, with the synthesis fontconfig asked for: its metrics in
// whole pixels, the advances and ink boxes of its glyphs (measured once, from unhinted outlines)
// and the drawing of glyphs as grey coverage. Sized fonts are cached and shared by every font
// object and thread that asks for the same face, size and synthesis.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "host/gdi/fonts/font_face.h"
#include "host/gdi/fonts/font_matching.h"

namespace host {

// Sizes come from documents; beyond this many pixels per em they are cut.
constexpr int32_t maxPixelsPerEm = 16384;

// The face's metrics at the size, rounded to whole pixels; y down from the baseline is negative.
struct SizedMetrics {
    int32_t ascent = 0, descent = 0, height = 0;
    int32_t internalLeading = 0, externalLeading = 0;
    int32_t averageWidth = 0, maxWidth = 0;
    int32_t weight = 0;
    int32_t typoAscent = 0, typoDescent = 0, typoLineGap = 0;
    int32_t capHeight = 0, xHeight = 0;
    int32_t boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    int32_t macAscent = 0, macDescent = 0, macLineGap = 0;
    int32_t subscriptSizeX = 0, subscriptSizeY = 0, subscriptOffsetX = 0, subscriptOffsetY = 0;
    int32_t superscriptSizeX = 0, superscriptSizeY = 0, superscriptOffsetX = 0, superscriptOffsetY = 0;
    int32_t strikeoutPosition = 0, strikeoutSize = 0;
    int32_t underlinePosition = 0, underlineSize = 0;
    int32_t caretSlopeRise = 1, caretSlopeRun = 0;
    int32_t italicAngleTenths = 0;
};

// A glyph's advance and the pixels its ink touches, relative to the pen on the baseline (x right,
// y up): columns left..right-1, rows bottom..top-1. Empty glyphs have no ink.
struct GlyphMetrics {
    int32_t advance = 0;
    bool empty = true;
    int32_t left = 0, right = 0, bottom = 0, top = 0;
};

// Receives a glyph's coverage a device row at a time: spans of len pixels from column left + x
// with their coverage (1..255). Called once a row, as the rasteriser hands the row over.
class CoverageSink {
public:
    virtual void row(int64_t y, int64_t left, const FT_Span* spans, int count) = 0;

protected:
    ~CoverageSink() = default;
};

class SizedFont {
public:
    static std::shared_ptr<SizedFont> get(const std::shared_ptr<FontFace>& face, int32_t pixelsPerEm,
                                          const Synthesis& synthesis);
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    const std::shared_ptr<FontFace>& face() const { return face_; }
    const FaceFacts& facts() const { return face_->facts(); }
    const SizedMetrics& metrics() const { return metrics_; }
    int32_t pixelsPerEm() const { return pixelsPerEm_; }
    const Synthesis& synthesis() const { return synthesis_; }

    GlyphMetrics glyphMetrics(uint32_t glyph);
    GlyphMetrics characterMetrics(char32_t character);
    // Font units at this size in whole pixels, rounded as the glyphs' own advances are; an
    // advance gains the synthetic bold's widening, an empty one stays 0.
    int32_t advanceOfUnits(int32_t units) const {
        return units == 0 ? 0 : scaledPixels(units, xScale_) + emboldenPixels_;
    }
    int32_t offsetOfUnits(int32_t units, bool vertical) const {
        return scaledPixels(units, vertical ? yScale_ : xScale_);
    }
    // Calls use with the glyph's outline at this size, synthesis applied (the face's own copy, which
    // use may change), under the face's lock; false without calling when the glyph has none.
    template <typename Use> bool withOutline(uint32_t glyph, Use&& use) {
        std::lock_guard guard(face_->lock());
        FT_Outline* outline = loadOutline(glyph);
        if (!outline) return false;
        use(*outline);
        return true;
    }
    // Draws the glyph with its pen at (penX, baseline) in device pixels (y down), only over the
    // clip rectangle [left, right) x [top, bottom).
    void draw(uint32_t glyph, int64_t penX, int64_t baseline, int64_t clipLeft, int64_t clipTop, int64_t clipRight,
              int64_t clipBottom, CoverageSink& sink);

private:
    // FreeType's linear advance, FT_MulDiv(units, scale, 64) in 16.16 pixels, rounded to whole
    // pixels half away from zero as lround does: the same integer steps, inline, since the
    // layout takes them for every glyph.
    static int32_t scaledPixels(int64_t units, int64_t scale) {
        const bool negative = (units < 0) != (scale < 0);
        const auto a = static_cast<uint64_t>(units < 0 ? -units : units);
        const auto b = static_cast<uint64_t>(scale < 0 ? -scale : scale);
        const auto pixels = static_cast<int32_t>(((a * b + 32) / 64 + 32768) >> 16);
        return negative ? -pixels : pixels;
    }

    SizedFont(std::shared_ptr<FontFace> face, int32_t pixelsPerEm, const Synthesis& synthesis);
    void computeMetrics();
    // Loads the glyph's outline at the size with the synthesis applied; null when it has none.
    // Under the face's lock.
    FT_Outline* loadOutline(uint32_t glyph);
    GlyphMetrics measureLocked(uint32_t glyph);

    std::shared_ptr<FontFace> face_;
    FT_Size size_ = nullptr;
    int32_t pixelsPerEm_;
    Synthesis synthesis_;
    int32_t emboldenPixels_ = 0;
    // FreeType's scales of the size (16.16 of 26.6 pixels per font unit).
    FT_Fixed xScale_ = 0, yScale_ = 0;
    SizedMetrics metrics_;
    // Under the face's lock.
    std::unordered_map<uint32_t, GlyphMetrics> glyphs_;
};

} // namespace host
