#pragma once
// TextService: how the painter, the text runs and the theme measure and render text, through
// the process-wide textService (the GDI one from start-up to shutdown).
#include <cstdint>

#include "drawing/color/font_record.h"
#include "drawing/text/text_extents.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "imaging/loading/image_loader.h"

namespace zt {

class TextService : public RefCountedObject {
public:
    // The built-in face and size, style 0, the default colours, transparent.
    virtual void defaultFont(FontSpec& out);
    virtual void fontExtents(FontExtents& out, const FontSpec& font) = 0;
    // The underline's distance from the baseline (negative below it) and its thickness.
    virtual void outlineMetrics(const FontSpec& font, int32_t& underlinePosition, int32_t& underlineThickness) = 0;
    // measureText without the overhangs.
    virtual int32_t textWidth(const FontSpec& font, const String& text, int32_t start, int32_t count);
    // The width of count characters from the 1-based start, with the overhangs (0 or negative)
    // of the first and last characters.
    virtual int32_t measureText(const FontSpec& font, const String& text, int32_t start, int32_t count,
                                int32_t& leading, int32_t& trailing) = 0;
    // The characters drawn into a picture in the font's colours (straight alpha over a transparent
    // background), with the offset of its top-left from the text's origin (the top of the line
    // at the pen); null for nothing to draw.
    virtual Ref<ImageHandle> renderText(const FontSpec& font, const String& text, int32_t start, int32_t count,
                                        PixelPoint& offset) = 0;
};

// Null before start-up and after shutdown.
extern TextService* textService;

// Frees the text service at the end of the run.
void stopTextServiceModule();

} // namespace zt
