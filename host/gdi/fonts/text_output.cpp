// The text colours and ExtTextOutW of fonts.h.
#include <algorithm>
#include <utility>

#include "host/gdi/fonts/font_object.h"
#include "host/gdi/fonts/text_layout.h"
#include "host/kernel/errors.h"
#include "host/winsys/rectangles.h"

namespace host {

namespace {

// ExtTextOutW refuses a call that sets a bit outside this mask, and either of these two options
// also needs a rectangle.
constexpr UINT supportedOptions = ETO_OPAQUE | ETO_CLIPPED;

struct Channels {
    uint8_t blue, green, red;
};

// A COLORREF keeps red in its lowest byte and blue in its third: 0x0000FF gives red 255 and the
// others 0. The casts drop whatever lies above each channel.
Channels channelsOf(COLORREF c) {
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

// A weighted average rounded to nearest: from 200 to 0 at coverage 64 is (200 * 191 + 127) / 255 =
// 150. Coverage 0 returns from and 255 returns to exactly. It must not exceed 255, or the unsigned
// subtraction wraps.
uint8_t mix(uint8_t from, uint8_t to, uint32_t coverage) {
    return static_cast<uint8_t>((from * (255 - coverage) + to * coverage + 127) / 255);
}

// Writes into a surface's pixels, clipped to a rectangle (the context's coordinates, which lie
// offset in the surface); 32-bit pixels keep their alpha byte. It keeps the rectangle around
// what it wrote.
class TextPainter {
public:
    // The pixel format is tested once here, so that span can write bytes directly where blue,
    // green and red lie in that order. Other layouts go through the surface's pixel and setPixel.
    TextPainter(PixelSurface& surface, const RECT& clip, POINT offset)
        : surface_(surface)
        , clip_(clip)
        , offset_(offset)
        , direct_(surface.bitCount == 24 || (surface.bitCount == 32 && surface.redMask == 0xFF0000 &&
                                             surface.greenMask == 0x00FF00 && surface.blueMask == 0x0000FF)) {}

    const RECT& clip() const { return clip_; }
    const RECT& written() const { return written_; }

    // count pixels of row y from column x moved toward color by coverage (255: replaced).
    void span(int64_t y, int64_t x, int64_t count, COLORREF color, uint32_t coverage) {
        if (y < clip_.top || y >= clip_.bottom) return;
        // The sums stay in 64 bits until they are clipped, so text placed near the int32 limits
        // cannot wrap back into view. After clipping, the narrowing casts below lose nothing.
        const int64_t from = std::max<int64_t>(x, clip_.left);
        const int64_t to = std::min<int64_t>(x + count, clip_.right);
        if (from >= to) return;
        const RECT span{static_cast<int32_t>(from), static_cast<int32_t>(y), static_cast<int32_t>(to),
                        static_cast<int32_t>(y + 1)};
        // An empty rectangle adds nothing to a union, so the first span replaces the empty start
        // value instead of stretching the result to (0, 0).
        UnionRect(&written_, &written_, &span);
        const Channels c = channelsOf(color);
        // The offset is added only after clipping, because the clip rectangle and written_ are in
        // the context's coordinates.
        const auto py = static_cast<int32_t>(y) + offset_.y;
        if (direct_) {
            const int32_t bytes = surface_.bitCount / 8;
            uint8_t* p = surface_.row(py) + (static_cast<intptr_t>(from) + offset_.x) * bytes;
            for (int64_t i = from; i < to; ++i, p += bytes) {
                p[0] = mix(p[0], c.blue, coverage);
                p[1] = mix(p[1], c.green, coverage);
                p[2] = mix(p[2], c.red, coverage);
            }
            return;
        }
        // The slow path reads each pixel back as a colour, blends its 8-bit channels and lets the
        // surface convert the result to its own format.
        for (int64_t i = from; i < to; ++i) {
            const auto px = static_cast<int32_t>(i) + offset_.x;
            const Channels old = channelsOf(surface_.pixel(px, py));
            surface_.setPixel(
                px, py,
                RGB(mix(old.red, c.red, coverage), mix(old.green, c.green, coverage), mix(old.blue, c.blue, coverage)));
        }
    }

    // Rows are limited to the clip before the loop, so a very tall rectangle costs no more than
    // the visible rows; span cuts the columns. A rectangle with right at or below left paints
    // nothing.
    void fill(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color) {
        for (int64_t y = std::max<int64_t>(top, clip_.top); y < std::min<int64_t>(bottom, clip_.bottom); ++y)
            span(y, left, right - left, color, 255);
    }

private:
    PixelSurface& surface_;
    RECT clip_;
    POINT offset_;
    bool direct_;
    RECT written_{0, 0, 0, 0};
};

// A glyph's coverage blended toward the text colour.
class GlyphInk final : public CoverageSink {
public:
    GlyphInk(TextPainter& painter, COLORREF color)
        : painter_(painter)
        , color_(color) {}
    // Span positions count from left. Spans of zero coverage are skipped, which also keeps them
    // from widening the painter's written rectangle.
    void row(int64_t y, int64_t left, const FT_Span* spans, int count) override {
        for (int i = 0; i < count; ++i)
            if (spans[i].coverage) painter_.span(y, left + spans[i].x, spans[i].len, color_, spans[i].coverage);
    }

private:
    TextPainter& painter_;
    COLORREF color_;
};

// A context's text state: the new value in, the previous one out; failure for no context.
template <typename T> T setField(HDC dc, T DeviceContext::*field, T value, T failure) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    return context ? std::exchange(context->*field, value) : failure;
}

template <typename T> T getField(HDC dc, T DeviceContext::*field, T failure) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    return context ? context->*field : failure;
}

} // namespace

// The top byte is cleared before storing, so a colour set here can never be mistaken for
// CLR_INVALID when a later call returns it.
COLORREF SetTextColor(HDC dc, COLORREF color) {
    return setField(dc, &DeviceContext::textColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF GetTextColor(HDC dc) {
    return getField(dc, &DeviceContext::textColor, CLR_INVALID);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    return setField(dc, &DeviceContext::backgroundColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF GetBkColor(HDC dc) {
    return getField(dc, &DeviceContext::backgroundColor, CLR_INVALID);
}

int32_t SetBkMode(HDC dc, int32_t mode) {
    // The mode is checked before the exchange, so a bad value leaves the old mode in place.
    // Neither valid mode is 0, which keeps 0 free to mean failure.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return setField(dc, &DeviceContext::backgroundMode, mode, 0);
}

int32_t GetBkMode(HDC dc) {
    return getField(dc, &DeviceContext::backgroundMode, 0);
}

BOOL ExtTextOutW(HDC dc, int32_t x, int32_t y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const int32_t* dx) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    // Caller-supplied spacing (dx) is refused. Null text is accepted with a count of 0, and the
    // last test lets the code below dereference rect whenever an option is set.
    if (!context || dx || (options & ~supportedOptions) || (count > 0 && !text) || (options && !rect)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PixelSurface* surface = context->surface();
    if (!surface) return FALSE;
    const RECT box = context->clipBox();
    const POINT offset = context->surfaceOffset();
    if (options & ETO_OPAQUE) {
        RECT filled;
        if (IntersectRect(&filled, &box, rect)) {
            TextPainter(*surface, filled, offset)
                .fill(filled.left, filled.top, filled.right, filled.bottom, context->backgroundColor);
            // Reported separately from the text, since the early returns below would otherwise
            // leave the filled area unreported.
            context->touched(filled);
        }
    }
    RECT clip = box;
    if ((options & ETO_CLIPPED) && !IntersectRect(&clip, &box, rect)) return TRUE;
    FontObject& font = selectedFont(*context);
    // A font without a sized face draws no text, yet the call succeeds, and an opaque rectangle is
    // already painted by then.
    if (!font.sized) return TRUE;
    const SizedMetrics& m = font.sized->metrics();
    // Drawn right after being measured, mostly: the measure's layout is taken again.
    LayoutOptions drawing;
    drawing.reuse = true;
    const TextLayout layout = layoutText(font, text, count, drawing);
    const int64_t extent = layout.width;

    TextPainter painter(*surface, clip, offset);
    // The text's own background goes down before the glyphs, because their partly covered edges
    // blend with what is already there. It spans the layout's width and the font's height, apart
    // from the ETO_OPAQUE rectangle.
    if (context->backgroundMode == OPAQUE)
        painter.fill(x, y, x + extent, int64_t(y) + m.height, context->backgroundColor);
    // y is the top of the text: with y 10 and ascent 12 the baseline is row 22.
    const int64_t baseline = int64_t(y) + m.ascent;
    const COLORREF color = context->textColor;
    GlyphInk sink(painter, color);
    // Linked faces draw on the selected font's baseline.
    int64_t pen = x;
    for (const LayoutGlyph& g : layout.glyphs) {
        // An invisible glyph is not drawn but still moves the pen. yOffset counts upward while
        // rows count downward, hence the subtraction.
        if (g.visible)
            layout.fonts[g.font]->draw(g.glyph, pen + g.xOffset, baseline - g.yOffset, clip.left, clip.top, clip.right,
                                       clip.bottom, sink);
        pen += g.advance;
    }
    // Bars run under the whole text; their position is the top, counted up from the baseline.
    auto bar = [&](int32_t position, int32_t size) {
        // A position of -2 puts the bar's top two rows below the baseline. The size is raised to
        // at least 1, so a bar of size 0 still shows as one row.
        const int64_t top = baseline - position;
        painter.fill(x, top, x + extent, top + std::max(size, 1), color);
    };
    if (font.logFont.lfUnderline) bar(m.underlinePosition, m.underlineSize);
    if (font.logFont.lfStrikeOut) bar(m.strikeoutPosition, m.strikeoutSize);
    // Text that fell wholly outside the clip wrote nothing, so no change is reported.
    if (!IsRectEmpty(&painter.written())) context->touched(painter.written());
    return TRUE;
}

} // namespace host
