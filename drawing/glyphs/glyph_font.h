#pragma once
// The glyph font: lines of text shaped in fonts that have outlines, and each of their glyphs as a
// path, for text that the anti-aliased rasterizer draws. It is made through glyphFontFactory, so
// that another implementation can take its place.
#include <cstdint>

#include "drawing/color/font_record.h"
#include "drawing/geometry/path.h"
#include "drawing/shaping/shaped_text.h"
#include "foundation/core/process_services.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"

namespace zt {

// In pixels; the positions are distances from the baseline as the font gives them, negative below.
struct GlyphFontMetrics {
    int32_t ascent = 0;
    int32_t descent = 0;
    float underlinePosition = 0;
    float underlineThickness = 0;
    float strikeoutPosition = 0;
    float strikeoutThickness = 0;
};

class GlyphFont : public RefCountedObject {
public:
    // A line of the text in the font, laid out only in faces with outlines.
    virtual Ref<ShapedText> createGlyphRun(const FontSpec& font, const String& text) = 0;
    // The glyph as a path in pixels, y down, pen at the origin; empty when it cannot be read.
    virtual bool glyphPath(const GlyphInfo& info, Path& path) = 0;
    virtual void outlineMetrics(GlyphFontMetrics& out, const FontSpec& font) = 0;
    virtual bool hasOutlines(const FontSpec& font) = 0;
};

// Over GDI's outline call. Everything that uses glyphDc holds glyphLock, so outlines can be
// fetched from any thread.
class GdiGlyphFont : public GlyphFont {
public:
    Ref<ShapedText> createGlyphRun(const FontSpec& font, const String& text) override;
    bool glyphPath(const GlyphInfo& info, Path& path) override;
    void outlineMetrics(GlyphFontMetrics& out, const FontSpec& font) override;
    bool hasOutlines(const FontSpec& font) override;
};

// The screen context the glyph font measures on, and the lock every use of it holds; they live
// from module start to module end.
extern host::HDC glyphDc;
extern Mutex* glyphLock;

// A TrueType font, or a vector font of the device, by its text metrics' pitch-and-family byte.
bool pitchHasOutlines(uint8_t pitchAndFamily);
// The bars of a font without outline metrics, estimated from its ascent and descent.
GlyphFontMetrics estimatedGlyphFontMetrics(int32_t ascent, int32_t descent);

// Module start: takes the screen context, makes the lock and installs the glyph-font factory;
// module end puts the previous factory back and gives the context and lock up.
void startGlyphFontModule();
void stopGlyphFontModule();

} // namespace zt
