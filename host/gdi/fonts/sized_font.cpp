#include "host/gdi/fonts/sized_font.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <numbers>

#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_SIZES_H

namespace host {

namespace {

// Sized fonts no font object holds any more are kept for reuse up to this many.
constexpr std::size_t maxCachedSizes = 64;
// Synthetic bold widens stems by a 24th of the em, at least a pixel.
constexpr double emboldenPerEm = 1.0 / 24;
// FreeType's spans hold 16-bit columns: wide glyphs are drawn in strips of this many.
constexpr int64_t stripWidth = 16384;
constexpr int64_t maxSpanColumn = 0xFFFF;

struct SizedCache {
    std::mutex lock;
    std::list<std::shared_ptr<SizedFont>> fonts; // most recently asked first
};

SizedCache& sizedCache() {
    static SizedCache c;
    return c;
}

FT_Fixed toFixed(double v) {
    return static_cast<FT_Fixed>(std::lround(v * 65536));
}

struct SpanTarget {
    CoverageSink* sink;
    int64_t left;   // device column of raster column 0
    int64_t bottom; // device row of raster row 0
};

void deliverSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto* target = static_cast<const SpanTarget*>(user);
    target->sink->row(target->bottom - y, target->left, spans, count);
}

} // namespace

std::shared_ptr<SizedFont> SizedFont::get(const std::shared_ptr<FontFace>& face, int32_t pixelsPerEm,
                                          const Synthesis& synthesis) {
    pixelsPerEm = std::clamp(pixelsPerEm, 1, maxPixelsPerEm);
    SizedCache& cache = sizedCache();
    auto find = [&]() -> std::shared_ptr<SizedFont> {
        for (auto it = cache.fonts.begin(); it != cache.fonts.end(); ++it) {
            const SizedFont& f = **it;
            if (f.face_ == face && f.pixelsPerEm_ == pixelsPerEm && f.synthesis_ == synthesis) {
                cache.fonts.splice(cache.fonts.begin(), cache.fonts, it);
                return cache.fonts.front();
            }
        }
        return nullptr;
    };
    {
        std::lock_guard guard(cache.lock);
        if (std::shared_ptr<SizedFont> known = find()) return known;
    }
    // Made outside the cache's lock: making one waits for its face, which may be busy drawing,
    // and fonts of other faces must not wait for that.
    std::shared_ptr<SizedFont> made(new SizedFont(face, pixelsPerEm, synthesis));
    std::shared_ptr<SizedFont> evicted;
    std::lock_guard guard(cache.lock);
    if (std::shared_ptr<SizedFont> known = find()) return known; // another thread was quicker
    cache.fonts.push_front(made);
    if (cache.fonts.size() > maxCachedSizes) {
        evicted = std::move(cache.fonts.back());
        cache.fonts.pop_back();
    }
    return made;
}

SizedFont::SizedFont(std::shared_ptr<FontFace> face, int32_t pixelsPerEm, const Synthesis& synthesis)
    : face_(std::move(face))
    , pixelsPerEm_(pixelsPerEm)
    , synthesis_(synthesis) {
    if (synthesis_.embolden)
        emboldenPixels_ = std::max(1, static_cast<int32_t>(std::lround(pixelsPerEm_ * emboldenPerEm)));
    {
        std::lock_guard guard(face_->lock());
        if (FT_New_Size(face_->face(), &size_) == 0) {
            FT_Activate_Size(size_);
            FT_Set_Pixel_Sizes(face_->face(), 0, static_cast<FT_UInt>(pixelsPerEm_));
            xScale_ = size_->metrics.x_scale;
            yScale_ = size_->metrics.y_scale;
        } else {
            size_ = nullptr;
        }
    }
    computeMetrics();
}

SizedFont::~SizedFont() {
    std::lock_guard guard(face_->lock());
    if (size_) FT_Done_Size(size_);
}

void SizedFont::computeMetrics() {
    const FaceFacts& f = facts();
    const double scale = f.unitsPerEm > 0 ? static_cast<double>(pixelsPerEm_) / f.unitsPerEm : 0;
    auto px = [scale](double units) { return static_cast<int32_t>(std::lround(units * scale)); };
    SizedMetrics& m = metrics_;
    m.ascent = px(f.winAscent);
    m.descent = px(f.winDescent);
    m.height = m.ascent + m.descent;
    m.internalLeading = m.height - pixelsPerEm_;
    // What the line gap adds beyond the part of the cell that the typographic lines leave over.
    m.externalLeading =
        std::max(0, px(f.hheaLineGap - ((f.winAscent + f.winDescent) - (f.hheaAscent - f.hheaDescent))));
    m.averageWidth = px(f.averageWidth) + emboldenPixels_;
    m.maxWidth = px(f.maxAdvance) + emboldenPixels_;
    m.weight = synthesis_.embolden ? std::max(f.weight, 700) : f.weight;
    m.typoAscent = px(f.typoAscent);
    m.typoDescent = px(f.typoDescent);
    m.typoLineGap = px(f.typoLineGap);
    m.capHeight = px(f.capHeight);
    m.xHeight = px(f.xHeight);
    m.boxLeft = px(f.boxLeft);
    m.boxTop = px(f.boxTop);
    m.boxRight = px(f.boxRight) + emboldenPixels_;
    m.boxBottom = px(f.boxBottom);
    m.macAscent = px(f.hheaAscent);
    m.macDescent = px(f.hheaDescent);
    m.macLineGap = px(f.hheaLineGap);
    m.subscriptSizeX = px(f.subscriptSizeX);
    m.subscriptSizeY = px(f.subscriptSizeY);
    m.subscriptOffsetX = px(f.subscriptOffsetX);
    m.subscriptOffsetY = px(f.subscriptOffsetY);
    m.superscriptSizeX = px(f.superscriptSizeX);
    m.superscriptSizeY = px(f.superscriptSizeY);
    m.superscriptOffsetX = px(f.superscriptOffsetX);
    m.superscriptOffsetY = px(f.superscriptOffsetY);
    m.strikeoutPosition = px(f.strikeoutPosition);
    m.strikeoutSize = px(f.strikeoutSize);
    m.underlinePosition = px(f.underlinePosition);
    m.underlineSize = px(f.underlineThickness);
    if (synthesis_.xy != 0) {
        // A slanted face leans by the matrix: the caret rises one em over xy em.
        m.caretSlopeRise = pixelsPerEm_;
        m.caretSlopeRun = static_cast<int32_t>(std::lround(synthesis_.xy * pixelsPerEm_));
        m.italicAngleTenths = static_cast<int32_t>(std::lround(-std::atan(synthesis_.xy) * 1800 / std::numbers::pi));
    } else {
        m.caretSlopeRise = f.caretSlopeRise;
        m.caretSlopeRun = f.caretSlopeRun;
        m.italicAngleTenths = static_cast<int32_t>(std::lround(f.italicAngle * 10));
    }
}

FT_Outline* SizedFont::loadOutline(uint32_t glyph) {
    FT_Face face = face_->face();
    if (!size_ || FT_Activate_Size(size_) ||
        FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    FT_Outline* outline = &face->glyph->outline;
    if (synthesis_.transforms()) {
        FT_Matrix matrix{toFixed(synthesis_.xx), toFixed(synthesis_.xy), toFixed(synthesis_.yx),
                         toFixed(synthesis_.yy)};
        FT_Outline_Transform(outline, &matrix);
    }
    if (emboldenPixels_ && outline->n_points > 0) {
        // Stems grow to the right, as a second stroke a few pixels on would make them.
        FT_BBox before, after;
        FT_Outline_Get_CBox(outline, &before);
        FT_Outline_EmboldenXY(outline, emboldenPixels_ * 64, 0);
        FT_Outline_Get_CBox(outline, &after);
        FT_Outline_Translate(outline, before.xMin - after.xMin, 0);
    }
    return outline;
}

GlyphMetrics SizedFont::measureLocked(uint32_t glyph) {
    if (auto it = glyphs_.find(glyph); it != glyphs_.end()) return it->second;
    GlyphMetrics g;
    if (FT_Outline* outline = loadOutline(glyph)) {
        g.advance =
            static_cast<int32_t>(std::lround(face_->face()->glyph->linearHoriAdvance / 65536.0)) + emboldenPixels_;
        FT_BBox box;
        if (outline->n_points > 0 && FT_Outline_Get_BBox(outline, &box) == 0 && box.xMax > box.xMin &&
            box.yMax > box.yMin) {
            // Whole pixels the ink reaches into: floors of the low edges, ceilings of the high ones.
            g.empty = false;
            g.left = static_cast<int32_t>(box.xMin >> 6);
            g.right = static_cast<int32_t>((box.xMax + 63) >> 6);
            g.bottom = static_cast<int32_t>(box.yMin >> 6);
            g.top = static_cast<int32_t>((box.yMax + 63) >> 6);
        }
    }
    glyphs_.emplace(glyph, g);
    return g;
}

GlyphMetrics SizedFont::glyphMetrics(uint32_t glyph) {
    std::lock_guard guard(face_->lock());
    return measureLocked(glyph);
}

GlyphMetrics SizedFont::characterMetrics(char32_t character) {
    std::lock_guard guard(face_->lock());
    return measureLocked(face_->glyphIndex(character));
}

void SizedFont::draw(uint32_t glyph, int64_t penX, int64_t baseline, int64_t clipLeft, int64_t clipTop,
                     int64_t clipRight, int64_t clipBottom, CoverageSink& sink) {
    std::lock_guard guard(face_->lock());
    const GlyphMetrics g = measureLocked(glyph);
    if (g.empty) return;
    // The part of the ink box inside the clip, in the outline's whole pixels (y up from the
    // baseline): device row r is outline row baseline - 1 - r.
    const int64_t left = std::max<int64_t>(g.left, clipLeft - penX);
    const int64_t right = std::min<int64_t>(g.right, clipRight - penX);
    const int64_t bottom = std::max<int64_t>(g.bottom, baseline - clipBottom);
    const int64_t top = std::min<int64_t>(g.top, baseline - clipTop);
    if (left >= right || bottom >= top) return;
    FT_Outline* outline = loadOutline(glyph);
    if (!outline) return;
    // FreeType's span columns are 16-bit and never negative: a strip beyond them is drawn with the
    // outline moved left to its start; most glyphs are drawn where they are.
    int64_t shifted = 0;
    for (int64_t strip = left; strip < right; strip += stripWidth) {
        const int64_t end = std::min(right, strip + stripWidth);
        const int64_t base = strip >= 0 && end <= maxSpanColumn ? 0 : strip;
        if (base != shifted) {
            FT_Outline_Translate(outline, -(base - shifted) * 64, 0);
            shifted = base;
        }
        SpanTarget target{&sink, penX + base, baseline - 1};
        FT_Raster_Params params{};
        params.source = outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = deliverSpans;
        params.user = &target;
        params.clip_box = {static_cast<FT_Pos>(strip - base), static_cast<FT_Pos>(bottom),
                           static_cast<FT_Pos>(end - base), static_cast<FT_Pos>(top)};
        FT_Outline_Render(face_->library(), outline, &params);
    }
}

} // namespace host
