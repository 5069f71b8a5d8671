#pragma once
// ShapedText: one line of text laid out glyph by glyph. Font fallback cuts it into runs, the runs
// are put into visual order for bidirectional text, and each run is shaped through GDI's character
// placement, which gives its glyphs, their advances and order and the caret of every character.
// Besides what every measured text answers it hands out its glyphs one by one (font, index, ABC
// widths, pen position), for renderers that draw glyph outlines themselves.
#include <cstdint>
#include <utility>
#include <vector>

#include "drawing/color/font_record.h"
#include "drawing/fallback/font_fallback_manager.h"
#include "drawing/text/measured_text.h"
#include "drawing/text/text_extents.h"
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "host/gdi/fonts.h"

namespace zt {

// A run of the line drawn in one font. start is 0-based.
struct ShapedRun {
    FontSpec font;
    int32_t start = 0;
    int32_t count = 0;
    int32_t glyphCount = 0;
    // The sum of its glyphs' advances.
    int32_t width = 0;
    // False when no known face covers the run: it is drawn in the built-in face.
    bool hasFont = true;
};

// One glyph of a line: its font in the font text form, index and size in points, ABC widths,
// the metrics of its font and its pen position from the line's start.
struct GlyphInfo {
    String fontText;
    uint16_t glyph = 0;
    float size = 0;
    int32_t a = 0, b = 0, c = 0;
    int32_t advance = 0;
    int32_t ascent = 0, descent = 0, height = 0;
    int32_t x = 0;
};

// Where a character starts and ends in reading order (end < start right to left).
struct CaretPair {
    int32_t start = 0;
    int32_t end = 0;
    bool operator==(const CaretPair&) const = default;
};

class ShapedText : public MeasuredText {
public:
    // Another source of the device context than the screen's: both or neither are set.
    using AcquireDc = host::HDC (*)(void* context);
    using ReleaseDc = void (*)(void* context, host::HDC dc);

    // An empty line; a font size at or below the minimum takes the default (NaN stays).
    static Ref<ShapedText> create(const FontSpec& font, int32_t direction);

    // The line font's, measured once.
    void fontExtents(FontExtents& out) override;
    // The index is cut to 0..length; 0 gives the caret before the first character on both sides.
    std::pair<int32_t, int32_t> caretSpan(int32_t index) override;
    bool isClusterContinuation(int32_t index) override;
    int32_t underlineThickness() override;
    int32_t underlinePosition() override;
    int32_t measureRange(int32_t start, int32_t count) override;
    void widths(TextWidths& out) override;
    // Same font, direction and context source; the run filter stays behind.
    Ref<MeasuredText> subRun(int32_t start, int32_t count) override;
    void paintBounds(Rect& out, PixelPoint p) override;

    virtual int32_t glyphCount();
    // The glyph at a 0-based index below glyphCount.
    virtual void glyphInfo(int32_t glyph, GlyphInfo& out);
    // Inserts up to count characters of source from its 1-based start (1 when start <= 0, 0
    // characters when count < 0) before the 1-based position (1 below it, appended beyond the
    // end), and lays the whole line out again.
    virtual void insertText(int32_t position, const String& source, int32_t start, int32_t count);

    // Asked for every covered run at layout; may refuse it for its font.
    void setRunFilter(RunCallback filter, void* context);
    RunCallback runFilter() const { return runFilter_; }
    void* runFilterContext() const { return runFilterContext_; }
    void setDcSource(AcquireDc acquire, void* acquireContext, ReleaseDc releaser, void* releaseContext);

    const String& text() const { return text_; }
    // In visual order.
    const std::vector<ShapedRun>& runs() const { return runs_; }
    // Per 0-based character: its pair, the index of its glyph, the advance of that glyph.
    CaretPair caretPair(int32_t index) const { return caretPairs_.at(static_cast<std::size_t>(index)); }
    int32_t charGlyph(int32_t index) const { return charGlyph_.at(static_cast<std::size_t>(index)); }
    int32_t charAdvance(int32_t index) const { return charAdvance_.at(static_cast<std::size_t>(index)); }
    // Every run's glyphs, run after run.
    const std::vector<uint16_t>& glyphs() const { return glyphs_; }

protected:
    ShapedText(const FontSpec& font, int32_t direction);
    void teardown() override;

private:
    class MeasureDc;
    struct Ink;

    static void receiveRun(void* context, const String& text, int32_t start, int32_t count, const FontSpec& runFont,
                           bool hasFont, bool& accepted);
    void layout();
    void placeRuns();
    void orderRuns(host::HDC dc);
    void placeRun(ShapedRun& run, int32_t pen, host::HDC dc, int32_t direction, Ink& ink);
    // The characters a run is measured with, from a 0-based offset inside it.
    String runText(const ShapedRun& run, int32_t offset, int32_t count) const;
    void outlineMetrics(int32_t& position, int32_t& thickness);

    String text_;
    std::vector<ShapedRun> runs_;
    FontExtents extentsCache_;
    TextWidths layoutWidths_;
    std::vector<int32_t> caretX_;
    std::vector<CaretPair> caretPairs_;
    std::vector<int32_t> charGlyph_;
    std::vector<uint16_t> glyphs_;
    int32_t glyphCount_ = 0;
    std::vector<int32_t> charAdvance_;
    RunCallback runFilter_ = nullptr;
    void* runFilterContext_ = nullptr;
    AcquireDc acquireDc_ = nullptr;
    void* acquireContext_ = nullptr;
    ReleaseDc releaseDc_ = nullptr;
    void* releaseContext_ = nullptr;
};

// The bidirectional state after a run: its last embedding or override control (U+202A 1, U+202B
// 2, U+202D 3, U+202E 4), else direction.
int32_t embeddingAfter(const String& text, const ShapedRun& run, int32_t direction);

// Module start: makes the lock that run splitting is done under and installs the font warm-up
// thread's factory.
void startShapedTextModule();

} // namespace zt
