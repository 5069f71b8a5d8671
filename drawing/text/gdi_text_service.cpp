/*
 * Measures text on short-lived screen contexts and renders it into pictures. renderText cuts the
 * range, measures it to find the box, fills a DIB section with the background colour, draws the
 * text over it and, for a transparent font, passes the pixels to recoverTextAlpha. That step
 * compares pixels with the exact background and text colours, so the fill must come before the
 * drawing and the recovery after it. The service object keeps no state of its own; the count of
 * live sections decides whether a result stays in its section.
 */
#include "drawing/text/gdi_text_service.h"

#include <algorithm>
#include <cmath>

#include "drawing/drawing_constants.h"
#include "drawing/text/gdi_fonts.h"
#include "drawing/text/text_dib.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/picture_limits.h"

namespace zt {

using namespace host;

namespace {

// The alpha one channel needs so that some colour composes to p over b.
int32_t channelAlpha(int32_t p, int32_t b) {
    // p > b means b is below 255, and p < b means b is above 0, so neither division is by zero.
    // With b = 255 and p = 155 the second one gives 255 x 100 / 255 = 100.
    if (p > b) return static_cast<int32_t>(std::nearbyint(255.0 * (p - b) / (255 - b)));
    if (p < b) return static_cast<int32_t>(std::nearbyint(255.0 * (b - p) / b));
    return 0;
}

} // namespace

void recoverTextAlpha(RowImage& picture, RgbTriple background, RgbTriple text) {
    const int32_t b[3] = {background.blue, background.green, background.red};
    const int32_t t[3] = {text.blue, text.green, text.red};
    for (int32_t y = 0; y < picture.height(); ++y) {
        uint8_t* p = picture.row(y);
        for (int32_t x = 0; x < picture.width(); ++x, p += 4) {
            // Tested before the text colour, so when both colours are equal a matching pixel
            // counts as background.
            if (p[0] == b[0] && p[1] == b[1] && p[2] == b[2]) {
                p[3] = 0;
                continue;
            }
            if (p[0] == t[0] && p[1] == t[1] && p[2] == t[2]) {
                p[3] = 255;
                continue;
            }
            int32_t alpha = 0;
            // The largest of the three is taken because a smaller alpha would need a colour
            // outside 0..255 in some channel.
            for (int32_t c = 0; c < 3; ++c) alpha = std::max(alpha, channelAlpha(p[c], b[c]));
            for (int32_t c = 0; c < 3; ++c) {
                // Solves p = b + (colour - b) x alpha / 255 for the colour: b = 255, p = 155 and
                // alpha 100 give 0. A rounded alpha can overshoot, hence the clamp: b = 200 and p
                // = 199 need alpha 1.275, which is kept as 1 and yields -55.
                const double colour = alpha ? std::nearbyint(255.0 * (p[c] - b[c]) / alpha + b[c]) : 0;
                p[c] = static_cast<uint8_t>(std::clamp(colour, 0.0, 255.0));
            }
            p[3] = static_cast<uint8_t>(alpha);
        }
    }
}

void GdiTextService::defaultFont(FontSpec& out) {
    defaultUiFont(out);
    // defaultUiFont sets transparent to false, so this has to come after it.
    out.transparent = true;
}

void GdiTextService::fontExtents(FontExtents& out, const FontSpec& font) {
    fontExtentsOfFont(out, font);
}

void GdiTextService::outlineMetrics(const FontSpec& font, int32_t& underlinePosition, int32_t& underlineThickness) {
    ScreenFont screen(font);
    // Zeroed because the call's result is not looked at: a failure leaves both answers 0.
    OUTLINETEXTMETRICA metrics{};
    GetOutlineTextMetricsA(screen.dc(), sizeof metrics, &metrics);
    underlinePosition = metrics.otmsUnderscorePosition;
    underlineThickness = metrics.otmsUnderscoreSize;
}

int32_t GdiTextService::measureText(const FontSpec& font, const String& text, int32_t start, int32_t count,
                                    int32_t& leading, int32_t& trailing) {
    ScreenFont screen(font);
    return measureTextWithOverhangs(screen.dc(), text, start, count, leading, trailing);
}

Ref<ImageHandle> GdiTextService::renderText(const FontSpec& font, const String& text, int32_t start, int32_t count,
                                            PixelPoint& offset) {
    // Set before the early returns, so a null picture comes with a zero offset.
    offset = {};
    const int32_t first = std::max(start, 1);
    // Ten characters with first = 8 and count = 5 leave min(5, 3) = 3.
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(text.size()) - first + 1);
    if (n <= 0) return nullptr;
    TextExtent e;
    measureTextExtentOfFont(e, font, text, first, static_cast<int32_t>(n));

    // The box, wide enough for the overhangs and one pixel more on the right; an underline may
    // reach below the cell.
    const bool bars = font.style & (fontUnderline | fontStrikeout);
    int64_t left, right;
    const int64_t top = 0;
    int64_t bottom = e.height;
    if (font.transparent && !bars) {
        left = e.leading;
        right = e.inner;
    } else {
        // Here leading and trailing are 0 or negative. An extent of 50 with overhangs of -2 and -3
        // has an inner of 60, so the box runs from -2 to 58, then to 59 with the extra pixel.
        left = std::min(e.leading, 0);
        right = std::max<int64_t>(int64_t(e.leading) + e.inner, int64_t(e.leading) + e.inner + e.trailing);
    }
    right += 1;
    if (font.style & fontUnderline) {
        int32_t position = 0, thickness = 0;
        outlineMetrics(font, position, thickness);
        // The position is negative below the baseline, so ascent 12, position -2 and thickness 1
        // reach down to 15.
        bottom = std::max<int64_t>(bottom, top + e.ascent - position + thickness);
    }
    const int64_t width = right - left, height = bottom - top;
    // Checked in 64 bits, before the casts below could cut a huge width or height.
    if (!pictureSizeAllowed(width, height)) return nullptr;

    Ref<TextDib> dib = TextDib::create();
    dib->allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), font.transparent ? 32 : 24);
    Ref<RowImage> picture = dib->asImage(true);
    const Rect all{0, 0, picture->width(), picture->height()};
    picture->fillRect(all, colorFromRgbTriple(font.backgroundColor, 255));
    {
        // The block ends the selection while the memory context still exists, before the section
        // may be released.
        SelectedFont selected(dib->memoryDC(), font);
        SetTextColor(dib->memoryDC(), rgbTripleToColorRef(font.textColor));
        SetBkMode(dib->memoryDC(), TRANSPARENT);
        const RECT clip{all.left, all.top, all.right, all.bottom};
        // Drawing at -left moves an overhang of 2 pixels onto the first column; the offset tells
        // the caller where that column lies.
        ExtTextOutW(dib->memoryDC(), static_cast<int32_t>(-left), static_cast<int32_t>(-top), ETO_CLIPPED, &clip,
                    text.data() + (first - 1), static_cast<UINT>(n), nullptr);
    }
    if (font.transparent) recoverTextAlpha(*picture, font.backgroundColor, font.textColor);
    offset = {static_cast<int32_t>(left), static_cast<int32_t>(top)};

    // Beyond the bound, the pixels move to ordinary memory and the section goes.
    if (textDibCount() > maxLiveTextDibs) {
        // This call's own section is already in the count. The pixels must be copied before the
        // section is dropped.
        Ref<RowImage> plain = createWrappedBitmap(picture->width(), picture->height(), picture->format());
        plain->copyImage(picture.get());
        picture = plain;
        dib.reset();
    }
    return handleFromImage(picture.get(), true, String());
}

void startGdiFontModule() {
    RefCountedObject::free(textService);
    // TextRun's functions test this pointer to learn whether a service is running.
    textService = new GdiTextService;
}

} // namespace zt
