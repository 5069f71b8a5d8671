/*
 * Ties a copied piece of text to one font and sends its measuring and rendering to the global
 * textService. Extents, widths and underline metrics are fetched on first use and then kept, so
 * the font's face, size and style must not change afterwards. Colours may change between calls:
 * piece() looks them up in a small cache of pictures and renders on a miss. Without a service,
 * createTextRun gives null and an existing run falls back to stored extents and zero widths.
 */
#include "drawing/text/text_run.h"

#include <algorithm>
#include <limits>

#include "drawing/drawing_constants.h"
#include "drawing/text/text_service.h"
#include "foundation/text/utf16.h"

namespace zt {

TextRun::TextRun(String text, const FontSpec& font, int32_t direction)
    : MeasuredText(font, direction)
    , text_(std::move(text))
    , runUnderlineThickness_(std::numeric_limits<int32_t>::max()) {
    // The parameter has been moved from by now, so the length comes from the member.
    setLength(static_cast<int32_t>(text_.size()));
}

Ref<TextRun> TextRun::create(const String& text, int32_t start, int32_t length, const FontSpec& font,
                             int32_t direction) {
    const TextRange range = clampTextRange(text.size(), start, length);
    return Ref<TextRun>::adopt(new TextRun(text.substr(range.offset, range.count), font, direction));
}

void TextRun::fontExtents(FontExtents& out) {
    if (!(flags_ & extentsCached)) {
        queryFontExtents(extents_, font());
        flags_ |= extentsCached;
    }
    out = extents_;
}

std::pair<int32_t, int32_t> TextRun::caretSpan(int32_t index) {
    // For index 3 the answer is the widths of the first 2 and the first 3 characters; an index
    // past the end is answered as the last character.
    const int32_t i = std::clamp(index, 0, length());
    if (i == 0) {
        const int32_t none = measureRange(1, 0);
        return {none, none};
    }
    return {measureRange(1, i - 1), measureRange(1, i)};
}

bool TextRun::isClusterContinuation(int32_t) {
    return false;
}

int32_t TextRun::underlineThickness() {
    // One call fills both position and thickness. The marker is the largest value because 0 is a
    // valid answer for a font without outline metrics.
    if (runUnderlineThickness_ == std::numeric_limits<int32_t>::max() && textService)
        textService->outlineMetrics(font(), runUnderlinePosition_, runUnderlineThickness_);
    return runUnderlineThickness_;
}

int32_t TextRun::underlinePosition() {
    // Called only for its side effect of filling the position.
    underlineThickness();
    return runUnderlinePosition_;
}

int32_t TextRun::measureRange(int32_t start, int32_t count) {
    return textService ? textService->textWidth(font(), text_, start, count) : 0;
}

void TextRun::widths(TextWidths& out) {
    // Without a service the flag stays clear, so zeros are answered now and the text is measured
    // once a service is there.
    if (!(flags_ & widthsCached) && textService) {
        TextWidths w;
        w.advance = textService->measureText(font(), text_, 1, length(), w.leading, w.trailing);
        w.inner = w.advance - w.leading - w.trailing;
        runWidths_ = w;
        flags_ |= widthsCached;
    }
    out = runWidths_;
}

Ref<MeasuredText> TextRun::subRun(int32_t start, int32_t count) {
    // The new run holds its own copy of the characters and starts with empty caches.
    return create(text_, start, count, font(), direction());
}

ImageHandle* TextRun::piece(int32_t, PixelPoint& offset) {
    if (text_.empty()) return nullptr;
    const ColorKey key{font().textColor, font().backgroundColor, font().transparent};
    int32_t slot = 0;
    while (slot < renderCount_ && !(renderCache_[slot].key == key)) ++slot;
    if (slot < renderCount_) {
        // A hit moves to the front.
        std::rotate(renderCache_, renderCache_ + slot, renderCache_ + slot + 1);
        // The rotation turns A B C with a hit on C into C A B, so the entry is now at index 0.
        slot = 0;
    } else {
        // A miss takes a new slot at the end while there is one, else the last (least recently
        // used) slot, which stays where it is.
        if (renderCount_ < renderSlots) ++renderCount_;
        slot = renderCount_ - 1;
        // Dropped along with the old key, so a picture in other colours cannot be returned if
        // nothing is rendered below.
        renderCache_[slot].picture.reset();
        renderCache_[slot].key = key;
    }
    RenderEntry& entry = renderCache_[slot];
    // A render that gave null leaves the entry empty, and the next call with the same colours
    // tries again.
    if (!entry.picture && textService)
        entry.picture = textService->renderText(font(), text_, 1, length(), renderOffset_);
    // A hit does not render, so it reports the offset of the last render. One offset serves all
    // slots because the GDI service's left edge and top do not depend on the colours.
    offset = renderOffset_;
    return entry.picture.get();
}

void TextRun::teardown() {
    for (RenderEntry& entry : renderCache_) entry.picture.reset();
    MeasuredText::teardown();
}

void queryFontExtents(FontExtents& out, const FontSpec& font) {
    // The service is asked directly here, without a run, so nothing is cached.
    if (textService)
        textService->fontExtents(out, font);
    else
        out = {fallbackFontAscent, fallbackFontDescent, fallbackFontHeight};
}

Ref<TextRun> createTextRun(const String& text, int32_t start, int32_t length, const FontSpec& font, int32_t direction) {
    return textService ? TextRun::create(text, start, length, font, direction) : nullptr;
}

} // namespace zt
