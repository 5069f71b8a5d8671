/*
 * Keeps what fallback knows about one face and measures it on screen contexts. prepareCoverage
 * reads the default character and glyph, then computeCoverage fills the four variant sets.
 * coveredLength walks text against one set and turns to GDI only when the walk stops early, while
 * fittedSize searches for a size by measuring fonts. The cached sets and the last fitted size are
 * changed without a lock here, so callers have to take turns.
 */
#include "drawing/fallback/fallback_font.h"

#include <cmath>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/text/gdi_fonts.h"
#include "foundation/core/errors.h"
#include "foundation/text/utf16.h"

namespace zt {

namespace {

// The default character's glyph takes one place; GDI wants room beyond it.
constexpr int32_t defaultGlyphRoom = 17;
constexpr host::DWORD coveredLengthFlags =
    host::GCP_ERROR | host::GCP_DIACRITIC | host::GCP_GLYPHSHAPE | host::GCP_REORDER;

} // namespace

FontStyle variantStyle(int32_t variant) {
    return static_cast<FontStyle>(((variant & 1) ? fontBold : 0) | ((variant & 2) ? fontItalic : 0));
}

FallbackFont::FallbackFont(const FontSpec& font, uint8_t pitchClass)
    : pitchClass_(pitchClass)
    , font_(font) {}

CodePointSet* FallbackFont::coverage(int32_t variant) const {
    return variant >= 0 && variant < fontStyleVariantCount ? coverage_[variant] : nullptr;
}

bool FallbackFont::prepareCoverage(CoverageFunction coverageFn) {
    if (coverageReady_) return true;
    try {
        ScreenFont screen(font_);
        host::TEXTMETRICW metrics{};
        // A failure leaves coverageReady_ false, so the next call tries again from the start.
        if (!host::GetTextMetricsW(screen.dc(), &metrics)) {
            defaultChar_ = fallbackDefaultChar;
            defaultGlyph_ = fallbackDefaultGlyph;
            return false;
        }
        defaultChar_ = metrics.tmDefaultChar;
        const char16_t character = metrics.tmDefaultChar;
        char16_t glyphs[defaultGlyphRoom] = {};
        host::GCP_RESULTSW results{};
        results.lStructSize = sizeof results;
        results.lpGlyphs = glyphs;
        results.nGlyphs = defaultGlyphRoom;
        if (host::GetCharacterPlacementW(screen.dc(), &character, 1, 0, &results, host::GCP_GLYPHSHAPE) != 0) {
            defaultGlyph_ = glyphs[0];
            computeCoverage(coverageFn);
        }
    } catch (const Exception&) {
        defaultChar_ = fallbackDefaultChar;
        defaultGlyph_ = fallbackDefaultGlyph;
    }
    return coverageReady_;
}

void FallbackFont::computeCoverage(CoverageFunction coverageFn) {
    // coveredLength may have filled a slot already, and that set has to go before the slot is
    // overwritten.
    releaseCoverage();
    if (isDirectWriteUsable()) {
        // The reference that new gives belongs to variant 0 and the other three add their own, so
        // releaseCoverage can free once per slot.
        auto* set = new CodePointSet;
        directWriteUnicodeRanges(font_, *set, defaultChar_, defaultGlyph_);
        for (int32_t v = 0; v < fontStyleVariantCount; ++v) {
            if (v > 0) set->addRef();
            coverage_[v] = set;
        }
    } else {
        // Regular, italic, bold, bold italic.
        for (const int32_t v : {0, 2, 1, 3}) {
            FontSpec styled = font_;
            styled.style = variantStyle(v);
            coverage_[v] = new CodePointSet;
            if (coverageFn) coverageFn(styled, *coverage_[v], defaultChar_, defaultGlyph_);
        }
    }
    coverageReady_ = true;
}

int32_t FallbackFont::coveredLength(int32_t variant, const String& text, int32_t start, int32_t count,
                                    CoverageFunction coverageFn) {
    if (variant < 0 || variant >= fontStyleVariantCount || start < 1 || count <= 0) return 0;
    const auto size = static_cast<int32_t>(text.size());
    if (start > size) return 0;
    // With 10 units, start 8 and count 5, count becomes 3: units 8, 9 and 10.
    if (count > size - start + 1) count = size - start + 1;
    // Fills only this variant and leaves coverageReady_ as it is; a later computeCoverage replaces
    // the set.
    if (!coverage_[variant]) {
        coverage_[variant] = new CodePointSet;
        if (coverageFn) coverageFn(font_, *coverage_[variant], defaultChar_, defaultGlyph_);
    }
    const CodePointSet& set = *coverage_[variant];
    const Char* units = text.data() + (start - 1);
    int32_t i = 0;
    while (i < count) {
        const Char c = units[i];
        if (isHighSurrogate(c)) {
            // A high surrogate without its low half inside count ends the walk, so a pair counts
            // as two units or not at all.
            if (i + 1 >= count || !isLowSurrogate(units[i + 1])) break;
            if (!set.contains(combineSurrogates(c, units[i + 1]))) break;
            i += 2;
            continue;
        }
        if (!set.contains(c)) break;
        ++i;
    }
    if (i < count) {
        FontSpec styled = font_;
        styled.style = variantStyle(variant);
        ScreenFont screen(styled);
        std::vector<char16_t> glyphs(static_cast<std::size_t>(count) * 3 / 2 + 16);
        std::vector<host::UINT> order(static_cast<std::size_t>(count));
        host::GCP_RESULTSW results{};
        results.lStructSize = sizeof results;
        results.lpGlyphs = glyphs.data();
        results.lpOrder = order.data();
        results.nGlyphs = static_cast<host::UINT>(glyphs.size());
        // GDI has now set nGlyphs to the number of glyphs it made. Its answer replaces the walk
        // only when the units left outnumber all the glyphs: with count 6, i 2 and 3 glyphs, 4 is
        // more than 3 and counting starts over.
        if (host::GetCharacterPlacementW(screen.dc(), units, count, 0, &results, coveredLengthFlags) != 0 &&
            static_cast<host::UINT>(count - i) > results.nGlyphs) {
            i = 0;
            // Each unit is followed through order to its glyph. Counting stops at a place past the
            // glyphs made, or at the default glyph, which stands for a missing character.
            while (i < count && order[static_cast<std::size_t>(i)] < results.nGlyphs &&
                   glyphs[order[static_cast<std::size_t>(i)]] != defaultGlyph_)
                ++i;
        }
    }
    return i;
}

void fontExtentsAtDpi(FontExtents& out, const FontSpec& font, int32_t dpi) {
    ScreenContext screen;
    const host::HFONT made = createGdiFontAtDpi(font.face, dpi, font.size, font.style);
    const host::HGDIOBJ previous = host::SelectObject(screen.dc(), made);
    fontExtentsOnDc(screen.dc(), out);
    // The font has to leave the context before DeleteObject, as GDI does not delete a font that is
    // still selected.
    host::SelectObject(screen.dc(), previous);
    host::DeleteObject(made);
}

int32_t FallbackFont::ascentAt(const FontSpec& face, double size, int32_t dpi) {
    ++measurements_;
    FontSpec sized = face;
    sized.size = static_cast<float>(size);
    FontExtents extents;
    fontExtentsAtDpi(extents, sized, dpi);
    return extents.ascent;
}

double FallbackFont::fittedSize(const FontExtents& target, const FontSpec& requested, int32_t dpi) {
    // dpi is not part of the key, so the cache relies on callers passing the same dpi each time,
    // as the manager does with dpi_.
    if (fittedValid_ && fittedStyle_ == requested.style && fittedKey_.ascent == target.ascent &&
        fittedKey_.descent == target.descent && fittedKey_.height == target.height)
        return fittedSize_;
    if (dpi <= 0) dpi = fittedSizeFallbackDpi;
    FontSpec face = font_;
    face.style = requested.style;
    const double points = 72.0 / dpi;
    // n is a pixel height with its sign turned, as GDI writes character heights. At 96 dpi a pixel
    // is 0.75 points, so n = -16 stands for 12 points.
    int64_t n = -std::llround(dpi * (requested.size + fittedSizeOffset) / fittedSizeDivisor);
    double size = -points * static_cast<double>(n);
    int32_t ascent = ascentAt(face, size, dpi);
    // Shrinks one pixel at a time while the face is too tall; n stops at 0 at the latest.
    while (ascent > target.ascent && n + 1 <= 0) {
        ++n;
        size = -points * static_cast<double>(n);
        ascent = ascentAt(face, size, dpi);
    }
    // Now the search goes up from one pixel above n: from -16 it tries 17 pixels, 12.75 points at
    // 96 dpi, then 18. It ends at the first size whose ascent is above the target's, or at the
    // pixel limit.
    size = points * static_cast<double>(1 - n);
    ascent = ascentAt(face, size, dpi);
    while (ascent <= target.ascent && n - 1 > -fittedSizeMaxPixels) {
        --n;
        size = points * static_cast<double>(1 - n);
        ascent = ascentAt(face, size, dpi);
    }
    fittedKey_ = target;
    fittedStyle_ = requested.style;
    fittedSize_ = size;
    fittedValid_ = true;
    return size;
}

void FallbackFont::releaseCoverage() {
    for (CodePointSet*& set : coverage_)
        if (set) {
            set->free();
            set = nullptr;
        }
    coverageReady_ = false;
}

void FallbackFont::teardown() {
    releaseCoverage();
    RefCountedObject::teardown();
}

} // namespace zt
