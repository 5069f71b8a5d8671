#pragma once
// MeasuredText: a text measured in one font, the base of plain text runs and shaped text. It
// answers bounds and how much fits into a width, and caches the widths of ranges that start at
// the first character or end at the last, which fitting text asks for again and again.
#include <cstdint>
#include <utility>
#include <vector>

#include "drawing/color/font_record.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/text/text_extents.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

// What a measured text reports for its whole text: leading + inner + trailing = advance. What is
// drawn spans pen x + leading to pen x + leading + inner.
struct TextWidths {
    int32_t leading = 0;
    int32_t inner = 0;
    int32_t trailing = 0;
    int32_t advance = 0;
};

class MeasuredText : public RefCountedObject {
public:
    // Answers a smaller count than count (the toolkit steps back one character at a time).
    using FitStep = int32_t (*)(MeasuredText* text, int32_t count, bool forward);

    virtual void fontExtents(FontExtents& out) = 0;
    // x before and after the character at the 1-based index.
    virtual std::pair<int32_t, int32_t> caretSpan(int32_t index) = 0;
    // True when the character at the 1-based index belongs to the glyph cluster of the one before.
    virtual bool isClusterContinuation(int32_t index) = 0;
    virtual int32_t underlineThickness() = 0;
    // From the baseline, negative below it.
    virtual int32_t underlinePosition() = 0;
    // The width of count characters from the 1-based start, measured.
    virtual int32_t measureRange(int32_t start, int32_t count) = 0;
    virtual void widths(TextWidths& out) = 0;
    // How many characters from start fit into maxWidth, stepping down through step.
    virtual int32_t fitCount(int32_t start, int32_t maxWidth, FitStep step);
    // A text of the same class, font and direction over part of this one.
    virtual Ref<MeasuredText> subRun(int32_t start, int32_t count) = 0;
    // What drawing with the pen at p (the top of the line) touches.
    virtual void paintBounds(Rect& out, PixelPoint p);
    // The advance and the font's height from p.
    virtual void textBounds(Rect& out, PixelPoint p);

    // The width of count characters from the 1-based start (which lies inside the text), from the
    // caches where it can.
    int32_t rangeWidth(int32_t start, int32_t count);
    int32_t width();

    int32_t length() const { return length_; }
    // The bidirectional embedding the text starts in (0 none, 1 LRE, 2 RLE, 3 LRO, 4 RLO).
    int32_t direction() const { return direction_; }
    const FontSpec& font() const { return font_; }
    // Callers change the colours here before drawing; the measured parts must stay.
    FontSpec& font() { return font_; }

protected:
    MeasuredText(const FontSpec& font, int32_t direction);
    // The text's length in UTF-16 units, once the subclass knows its text; the caches start anew.
    void setLength(int32_t length);
    void teardown() override;

private:
    // Entry k - 1: the width of the first (last) k characters; -1 not measured. Empty: not made.
    std::vector<int32_t> prefixWidths_;
    std::vector<int32_t> suffixWidths_;
    int32_t direction_;
    int32_t length_ = 0;
    FontSpec font_;
};

} // namespace zt
