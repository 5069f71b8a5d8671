/*
 * Answers widths, fitting counts and bounds from what a subclass measures. rangeWidth takes the
 * whole text from widths() and keeps the widths of prefixes and suffixes in two arrays indexed by
 * count; fitCount shrinks a count until its rangeWidth fits. A subclass must call setLength once
 * it has its text, since the arrays' size and the range checks rest on that length. Bounds are
 * summed in 64 bits and saturated at the end.
 */
#include "drawing/text/measured_text.h"

#include <algorithm>

#include "drawing/geometry/fixed_point.h"
#include "foundation/core/assert.h"

namespace zt {

MeasuredText::MeasuredText(const FontSpec& font, int32_t direction)
    : direction_(direction)
    , font_(font) {}

void MeasuredText::setLength(int32_t length) {
    length_ = length;
    prefixWidths_.clear();
    suffixWidths_.clear();
}

void MeasuredText::teardown() {
    prefixWidths_ = {};
    suffixWidths_ = {};
    // The base's teardown comes last, after the caches are emptied; TextRun drops its pictures and
    // then calls this one.
    RefCountedObject::teardown();
}

int32_t MeasuredText::width() {
    TextWidths w;
    widths(w);
    return w.advance;
}

int32_t MeasuredText::rangeWidth(int32_t start, int32_t count) {
    if (count == 0) return 0;
    if (start <= 1 && count == length_) return width();
    // A count past the end is cut: 5 characters from the 8th of 10 become 3.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, int64_t(length_) - start + 1));
    ZT_ASSERT(start >= 1 && n >= 1, "range width of " + std::to_string(count) + " characters from " +
                                        std::to_string(start) + " of " + std::to_string(length_));
    if (prefixWidths_.empty()) prefixWidths_.assign(static_cast<std::size_t>(length_), -1);
    if (suffixWidths_.empty()) suffixWidths_.assign(static_cast<std::size_t>(length_), -1);
    const bool fromFirst = start == 1;
    const bool toLast = int64_t(start) + n - 1 == length_;
    // A cached 0 is measured again: it cannot be told from a width not worth keeping.
    if (fromFirst && prefixWidths_[n - 1] > 0) return prefixWidths_[n - 1];
    if (toLast && suffixWidths_[n - 1] > 0) return suffixWidths_[n - 1];
    const int32_t w = measureRange(start, n);
    // Of 10 characters, the first 4 go to prefix entry 3 and the last 4 to suffix entry 3, while 4
    // from the third are measured each time.
    if (fromFirst) prefixWidths_[n - 1] = w;
    if (toLast) suffixWidths_[n - 1] = w;
    return w;
}

int32_t MeasuredText::fitCount(int32_t start, int32_t maxWidth, FitStep step) {
    // An empty text has nothing to fit (and no character to start from).
    if (length_ <= 0) return 0;
    const int32_t s = start <= 0 ? 1 : std::min(start, length_);
    int32_t n = length_ - s + 1;
    if (s == 1 && width() <= maxWidth) return n;
    // At 8 pixels a character and steps of one, 10 characters against 50 pixels go down to 6 (48
    // pixels). Each step must shrink n or the loop would not end; at 0 it stops without measuring.
    while (n > 0 && rangeWidth(s, n) > maxWidth) {
        const int32_t next = step(this, n, false);
        ZT_ASSERT(next < n, "fit step from " + std::to_string(n) + " to " + std::to_string(next));
        n = next;
    }
    return n;
}

void MeasuredText::paintBounds(Rect& out, PixelPoint p) {
    FontExtents extents;
    fontExtents(extents);
    TextWidths w;
    widths(w);
    int64_t left, right;
    int64_t bottom = int64_t(p.y) + extents.height;
    const int64_t inkLeft = int64_t(p.x) + w.leading;
    if (font_.transparent && !(font_.style & (fontUnderline | fontStrikeout))) {
        left = inkLeft;
        right = left + w.inner;
    } else {
        // The box also takes in the pen position and the end of the advance, which the background
        // and bars cover. A pen at 100 with leading 3, inner 40 and trailing 2 gives 100 to 145,
        // then 146 with the extra pixel.
        left = std::min<int64_t>(inkLeft, p.x);
        right = std::max(inkLeft + w.inner, inkLeft + w.inner + w.trailing);
    }
    right += 1;
    if (font_.style & fontUnderline)
        bottom = std::max<int64_t>(bottom, int64_t(p.y) + extents.ascent - underlinePosition() + underlineThickness());
    out = {saturateToInt32(left), p.y, saturateToInt32(right), saturateToInt32(bottom)};
}

void MeasuredText::textBounds(Rect& out, PixelPoint p) {
    FontExtents extents;
    fontExtents(extents);
    out = {p.x, p.y, saturateToInt32(int64_t(p.x) + width()), saturateToInt32(int64_t(p.y) + extents.height)};
}

} // namespace zt
