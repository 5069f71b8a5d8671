/*
 * Shapes lines of text and fetches glyph outlines and font metrics through GDI. The font queries
 * select their font into one shared screen context, glyphDc, and hold glyphLock as long as the
 * selection lasts, while a glyph run is handed callbacks that get and release screen contexts for
 * it. startGlyphFontModule has to run before any of these queries and stopGlyphFontModule after
 * the last, since it gives up both the context and the lock.
 */
#include "drawing/glyphs/glyph_font.h"

#include <cstring>

#include "drawing/drawing_constants.h"
#include "drawing/glyphs/glyph_outline.h"
#include "drawing/text/gdi_fonts.h"
#include "drawing/text/text_extents.h"

namespace zt {

host::HDC glyphDc = 0;
Mutex* glyphLock = nullptr;

namespace {

// The factory before the module's, put back at its end.
GlyphFontFactory previousFactory = nullptr;

// The caller takes over the new object's reference, as createTextBlock does by adopting it.
GlyphFont* makeGdiGlyphFont() {
    return new GdiGlyphFont;
}

host::HDC acquireScreenDc(void*) {
    return host::GetDC(0);
}

void releaseScreenDc(void*, host::HDC dc) {
    host::ReleaseDC(0, dc);
}

// Keeps a covered run only in a face with outlines; runs nothing covers are kept by the layout.
void acceptOutlineRuns(void* context, const String&, int32_t, int32_t, const FontSpec& runFont, bool, bool& accepted) {
    accepted = static_cast<GlyphFont*>(context)->hasOutlines(runFont);
}

// The font record made into a GDI font and selected into glyphDc while the lock is held.
class GlyphDcFont {
public:
    explicit GlyphDcFont(const FontSpec& font)
        : guard_(*glyphLock)
        , selected_(glyphDc, font) {}

private:
    // Members are built in this order and destroyed in reverse, so the lock is taken before the
    // font is selected and let go only after selected_ is gone. Swapping them would touch glyphDc
    // without the lock.
    MutexGuard guard_;
    SelectedFont selected_;
};

} // namespace

Ref<ShapedText> GdiGlyphFont::createGlyphRun(const FontSpec& font, const String& text) {
    Ref<ShapedText> run = ShapedText::create(font, 0);
    run->setDcSource(acquireScreenDc, nullptr, releaseScreenDc, nullptr);
    // The filter carries a plain pointer to this object, which the returned run may outlive, so it
    // is installed only for the insertion and the earlier filter and context are put back.
    const RunCallback previous = run->runFilter();
    void* previousContext = run->runFilterContext();
    run->setRunFilter(acceptOutlineRuns, this);
    run->insertText(1, text, 1, static_cast<int32_t>(text.size()));
    run->setRunFilter(previous, previousContext);
    return run;
}

bool GdiGlyphFont::hasOutlines(const FontSpec& font) {
    GlyphDcFont selected(font);
    // Zeroed so that a call that fails without writing leaves a pitch byte of 0, which counts as
    // no outlines.
    host::TEXTMETRICA metrics{};
    host::GetTextMetricsA(glyphDc, &metrics);
    return pitchHasOutlines(metrics.tmPitchAndFamily);
}

void GdiGlyphFont::outlineMetrics(GlyphFontMetrics& out, const FontSpec& font) {
    {
        GlyphDcFont selected(font);
        host::OUTLINETEXTMETRICA otm;
        std::memset(&otm, 0, sizeof otm);
        if (host::GetOutlineTextMetricsA(glyphDc, sizeof otm, &otm) != 0) {
            out.ascent = otm.otmTextMetrics.tmAscent;
            out.descent = otm.otmTextMetrics.tmDescent;
            out.underlinePosition = static_cast<float>(otm.otmsUnderscorePosition);
            out.underlineThickness = static_cast<float>(otm.otmsUnderscoreSize);
            out.strikeoutPosition = static_cast<float>(otm.otmsStrikeoutPosition);
            out.strikeoutThickness = static_cast<float>(otm.otmsStrikeoutSize);
            return;
        }
    }
    // Reached when GDI has no outline metrics for the font. The block above has ended, so
    // fontExtentsOfFont is called without this function holding glyphLock.
    FontExtents extents;
    fontExtentsOfFont(extents, font);
    out = estimatedGlyphFontMetrics(extents.ascent, extents.descent);
}

bool GdiGlyphFont::glyphPath(const GlyphInfo& info, Path& path) {
    FontSpec font;
    String face;
    // Each glyph names its own font as text, so its outline is fetched in that font and not in one
    // remembered here; the size is held apart from the text.
    parseFontSpecText(info.fontText, face, font.style);
    font.face = FaceName(face);
    font.size = info.size;
    GlyphDcFont selected(font);
    host::GLYPHMETRICS metrics;
    glyphOutline(path, glyphDc, info.glyph, metrics);
    // Also true when no outline could be read; path.count is 0 then.
    return true;
}

bool pitchHasOutlines(uint8_t pitchAndFamily) {
    return (pitchAndFamily & host::TMPF_TRUETYPE) ||
           ((pitchAndFamily & host::TMPF_DEVICE) && (pitchAndFamily & host::TMPF_VECTOR));
}

GlyphFontMetrics estimatedGlyphFontMetrics(int32_t ascent, int32_t descent) {
    GlyphFontMetrics m;
    m.ascent = ascent;
    m.descent = descent;
    // For ascent 12 and descent 4 the underline lies at -4 times the position factor and the
    // strikeout at 8 times it.
    m.underlinePosition = static_cast<float>(-descent) * estimatedBarPositionFactor;
    m.underlineThickness = static_cast<float>(descent) * estimatedBarThicknessFactor;
    m.strikeoutPosition = static_cast<float>(ascent - descent) * estimatedBarPositionFactor;
    m.strikeoutThickness = m.underlineThickness;
    return m;
}

void startGlyphFontModule() {
    glyphDc = host::GetDC(0);
    glyphLock = new Mutex;
    // Saved before it is overwritten. Start and stop must pair up, as a second start would replace
    // the saved factory, the context and the lock.
    previousFactory = glyphFontFactory;
    glyphFontFactory = makeGdiGlyphFont;
}

void stopGlyphFontModule() {
    glyphFontFactory = previousFactory;
    RefCountedObject::free(glyphLock);
    glyphLock = nullptr;
    host::ReleaseDC(0, glyphDc);
    glyphDc = 0;
}

} // namespace zt
