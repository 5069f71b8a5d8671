#pragma once
// Which code points a font covers, asked of the system: the DirectWrite-like face's Unicode ranges
// of the font GDI selects when that interface is usable, else GDI's glyph set. GDI's optional
// text entry points (the glyph set and ABC widths by glyph index) are looked up once at module
// start; either may be missing.
#include <cstdint>

#include "drawing/color/font_record.h"
#include "drawing/fallback/code_point_set.h"
#include "host/gdi/dwrite.h"
#include "host/gdi/fonts.h"

namespace zt {

// Adds every code point the font covers to the set; false when the system could not tell.
using CoverageFunction = bool (*)(const FontSpec& font, CodePointSet& set, int32_t defaultChar, int32_t defaultGlyph);

// Releases the interface it holds at the end of the scope.
template <typename T> struct ComHeld {
    T* p = nullptr;
    ComHeld() = default;
    ComHeld(const ComHeld&) = delete;
    ComHeld& operator=(const ComHeld&) = delete;
    ~ComHeld() {
        if (p) p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
};

// The shared factory through the "dwrite" library's entry point (a new reference); null when
// either is missing.
host::IDWriteFactory* sharedDirectWriteFactory();

// Probed once per process: the shared factory, its system collection's first family's first
// font, a face of it and that face's Unicode-range interface.
bool isDirectWriteUsable();
// Forgets the probe's answer, so that the next call probes again (tests that hide "dwrite").
void forgetDirectWriteProbe();

bool directWriteUnicodeRanges(const FontSpec& font, CodePointSet& set, int32_t defaultChar, int32_t defaultGlyph);
// False without GDI's glyph-set entry point; true once GDI reported a record size, also when
// reading the record then fails (nothing is added then).
bool gdiUnicodeRanges(const FontSpec& font, CodePointSet& set, int32_t defaultChar, int32_t defaultGlyph);
// ABC widths of count glyphs of the index array from start (inside the array: a fault of the
// caller otherwise); false without the entry point.
bool gdiAbcWidthsByGlyph(host::HDC dc, const uint16_t* glyphs, int32_t glyphCount, int32_t start, int32_t count,
                         host::ABC* out);

// Module start and end: loads the GDI library and looks the entry points up; frees it.
void loadGdiTextExtensions();
void freeGdiTextExtensions();

} // namespace zt
