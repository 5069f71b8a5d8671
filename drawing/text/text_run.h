#pragma once
// TextRun: a piece of text measured and rendered in one font through the process's text
// service. It measures its font and text once, and keeps the pictures of its text for the last
// three colour combinations, so that a label redrawn every frame is rendered once. Also the
// painter's two ways to the text service.
#include <cstdint>
#include <utility>

#include "drawing/color/font_record.h"
#include "drawing/text/measured_text.h"
#include "drawing/text/text_extents.h"
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "imaging/loading/image_loader.h"

namespace zt {

class TextRun : public MeasuredText {
public:
    // The length characters from the 1-based start (cut to the text), in a copy of font.
    static Ref<TextRun> create(const String& text, int32_t start, int32_t length, const FontSpec& font,
                               int32_t direction);

    void fontExtents(FontExtents& out) override;
    // The index is cut to 0..length; 0 gives the width of no characters on both sides.
    std::pair<int32_t, int32_t> caretSpan(int32_t index) override;
    // Every character of a run is a cluster of its own.
    bool isClusterContinuation(int32_t index) override;
    int32_t underlineThickness() override;
    int32_t underlinePosition() override;
    int32_t measureRange(int32_t start, int32_t count) override;
    void widths(TextWidths& out) override;
    Ref<MeasuredText> subRun(int32_t start, int32_t count) override;

    const String& text() const { return text_; }
    // 1 for a text, 0 for none.
    int32_t pieceCount() const { return text_.empty() ? 0 : 1; }
    // The text rendered in the font's current colours (owned by the run; null for an empty text or
    // when nothing is drawn) and its offset from the run's origin. A run has one piece at most, so
    // the index is not used.
    ImageHandle* piece(int32_t index, PixelPoint& offset);

protected:
    void teardown() override;

private:
    struct ColorKey {
        RgbTriple text;
        RgbTriple background;
        bool transparent = false;
        // A transparent background ignores the background colour.
        bool operator==(const ColorKey& other) const {
            return transparent == other.transparent && text == other.text &&
                   (transparent || background == other.background);
        }
    };
    struct RenderEntry {
        Ref<ImageHandle> picture;
        ColorKey key;
    };
    static constexpr int32_t renderSlots = 3;
    static constexpr uint32_t extentsCached = 1;
    static constexpr uint32_t widthsCached = 2;

    TextRun(String text, const FontSpec& font, int32_t direction);

    String text_;
    // Most recently used first.
    RenderEntry renderCache_[renderSlots];
    int32_t renderCount_ = 0;
    PixelPoint renderOffset_;
    int32_t runUnderlinePosition_ = 0;
    // The largest value until measured.
    int32_t runUnderlineThickness_;
    FontExtents extents_;
    TextWidths runWidths_;
    uint32_t flags_ = 0;
};

// The text service's extents of font; the stored fallback extents when no service is running.
void queryFontExtents(FontExtents& out, const FontSpec& font);
// Null when no text service is running.
Ref<TextRun> createTextRun(const String& text, int32_t start, int32_t length, const FontSpec& font, int32_t direction);

} // namespace zt
