#pragma once
// The GDI font layer: the system message font, the conversions between font records and GDI's
// logical fonts, and GDI fonts made from font records. There is no font-handle cache here: every
// user makes and deletes its own font (the GDI substitute shares the faces and sizes beneath).
#include <cstdint>

#include "drawing/color/font_record.h"
#include "host/gdi/fonts.h"

namespace zt {

// The system's message font in the button colours (text: system colour 18, background: 15), not
// transparent; the built-in face and size when the system cannot tell it.
void defaultUiFont(FontSpec& out);
// Face (31 characters at most), size in points at dpi and style from the record; the colours are
// left as they are.
void logFontToFontSpec(const host::LOGFONTW& font, int32_t dpi, FontSpec& out);
// The wide logical font of a face, size and style at dpi: height -round(dpi x size x points to
// pixels), ties to even and saturated; weight 700 for bold; a face of 32 or more characters
// becomes the built-in face. Always fills the record and answers true.
bool fontSpecToLogFont(host::LOGFONTW& out, int32_t dpi, const FaceName& face, float size, FontStyle style);
// A GDI font for the caller to delete; createGdiFont makes it at the screen's vertical DPI.
host::HFONT createGdiFontAtDpi(const FaceName& face, int32_t dpi, float size, FontStyle style);
host::HFONT createGdiFont(const FontSpec& font);

// A font made from a record and selected into a context for the life of the object; the
// previous font is selected back and the made one deleted at the end.
class SelectedFont {
public:
    SelectedFont(host::HDC dc, const FontSpec& font);
    ~SelectedFont();
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    host::HDC dc_;
    host::HFONT font_;
    host::HGDIOBJ previous_;
};

// A screen context of the caller's own, released at the end.
class ScreenContext {
public:
    ScreenContext();
    ~ScreenContext();
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    host::HDC dc() const { return dc_; }

private:
    host::HDC dc_;
};

// A screen context with a font selected; the font goes before the context.
class ScreenFont {
public:
    explicit ScreenFont(const FontSpec& font)
        : selected_(screen_.dc(), font) {}
    host::HDC dc() const { return screen_.dc(); }

private:
    ScreenContext screen_;
    SelectedFont selected_;
};

} // namespace zt
