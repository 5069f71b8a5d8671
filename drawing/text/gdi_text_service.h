#pragma once
// The text service over GDI fonts: measuring on screen contexts (any thread) and rendering into
// DIB sections (main thread), with straight alpha recovered over a transparent background.
#include "drawing/text/text_service.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class GdiTextService : public TextService {
public:
    // The system's message font, transparent.
    void defaultFont(FontSpec& out) override;
    void fontExtents(FontExtents& out, const FontSpec& font) override;
    // Both 0 for a font without outline metrics.
    void outlineMetrics(const FontSpec& font, int32_t& underlinePosition, int32_t& underlineThickness) override;
    int32_t measureText(const FontSpec& font, const String& text, int32_t start, int32_t count, int32_t& leading,
                        int32_t& trailing) override;
    // A picture too large for the picture cap is not made: null, as for nothing to draw.
    Ref<ImageHandle> renderText(const FontSpec& font, const String& text, int32_t start, int32_t count,
                                PixelPoint& offset) override;
};

// Text drawn over an opaque background becomes straight alpha: the background 0, the text
// colour 255, and every other pixel the least alpha (and its colour) that composes back to it
// over the background. The picture is 32-bit.
void recoverTextAlpha(RowImage& picture, RgbTriple background, RgbTriple text);

// Makes the GDI text service the process's.
void startGdiFontModule();

} // namespace zt
