/*
 * Asks the system which characters a font has, through two functions of the same shape, one for
 * DirectWrite and one for GDI; both select the font into a screen context and add ranges to the
 * caller's set. The GDI side calls through pointers that loadGdiTextExtensions fills, so that has
 * to run first, and freeGdiTextExtensions after the last use. The probe's answer is kept in a
 * plain variable without a lock. COM pointers sit in ComHeld, so that the early returns release
 * them.
 */
#include "drawing/fallback/font_coverage.h"

#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/text/gdi_fonts.h"
#include "foundation/core/assert.h"
#include "host/gdi/dwrite.h"
#include "host/gdi/gdi_libraries.h"
#include "host/winsys/libraries.h"

namespace zt {

namespace {

using GetFontUnicodeRangesFn = host::DWORD (*)(host::HDC, host::GLYPHSET*);
using GetCharABCWidthsIFn = host::BOOL (*)(host::HDC, host::UINT, host::UINT, const host::WORD*, host::ABC*);
using DWriteCreateFactoryFn = host::HRESULT (*)(host::DWRITE_FACTORY_TYPE, host::REFIID, host::IUnknown**);

// Kept loaded while the two pointers below are in use, since they point into this library.
host::HMODULE gdiLibrary = 0;
GetFontUnicodeRangesFn getFontUnicodeRanges = nullptr;
GetCharABCWidthsIFn getCharAbcWidthsI = nullptr;

// 0 not yet known, 1 usable, -1 not usable.
int32_t directWriteState = 0;

// Goes all the way to IDWriteFontFace1 because directWriteUnicodeRanges needs that interface, and
// having a factory does not prove that faces offer it.
bool probeDirectWrite() {
    ComHeld<host::IDWriteFactory> factory;
    factory.p = sharedDirectWriteFactory();
    if (!factory.p) return false;
    ComHeld<host::IDWriteFontCollection> collection;
    if (host::FAILED(factory.p->GetSystemFontCollection(&collection.p, host::TRUE)) || !collection.p ||
        collection.p->GetFontFamilyCount() == 0)
        return false;
    ComHeld<host::IDWriteFontFamily> family;
    if (host::FAILED(collection.p->GetFontFamily(0, &family.p)) || family.p->GetFontCount() == 0) return false;
    ComHeld<host::IDWriteFont> font;
    if (host::FAILED(family.p->GetFont(0, &font.p))) return false;
    ComHeld<host::IDWriteFontFace> face;
    if (host::FAILED(font.p->CreateFontFace(&face.p))) return false;
    ComHeld<host::IDWriteFontFace1> face1;
    return host::SUCCEEDED(face.p->QueryInterface(host::IID_IDWriteFontFace1, face1.out()));
}

} // namespace

host::IDWriteFactory* sharedDirectWriteFactory() {
    host::registerGdiLibraries();
    const host::HMODULE library = host::LoadLibraryW(directWriteLibraryName);
    if (!library) return nullptr;
    host::IDWriteFactory* factory = nullptr;
    if (auto create = reinterpret_cast<DWriteCreateFactoryFn>(host::GetProcAddress(library, "DWriteCreateFactory"))) {
        host::IUnknown* unknown = nullptr;
        // The cast below is right only because IID_IDWriteFactory is the interface asked for here.
        if (host::SUCCEEDED(create(host::DWRITE_FACTORY_TYPE_SHARED, host::IID_IDWriteFactory, &unknown)))
            factory = static_cast<host::IDWriteFactory*>(unknown);
    }
    // The factory lives on after the library's count drops: the system keeps dwrite loaded.
    host::FreeLibrary(library);
    return factory;
}

bool isDirectWriteUsable() {
    if (directWriteState == 0) {
        // Set before the probe, so that if the probe throws, later calls get the answer no instead
        // of probing again.
        directWriteState = -1;
        if (probeDirectWrite()) directWriteState = 1;
    }
    return directWriteState > 0;
}

void forgetDirectWriteProbe() {
    directWriteState = 0;
}

// The default character and glyph are not needed here; the unnamed parameters keep the shape of
// CoverageFunction.
bool directWriteUnicodeRanges(const FontSpec& font, CodePointSet& set, int32_t, int32_t) {
    ComHeld<host::IDWriteFactory> factory;
    factory.p = sharedDirectWriteFactory();
    if (!factory.p) return false;
    ComHeld<host::IDWriteGdiInterop> interop;
    if (host::FAILED(factory.p->GetGdiInterop(&interop.p))) return false;
    ScreenFont screen(font);
    ComHeld<host::IDWriteFontFace> face;
    if (host::FAILED(interop.p->CreateFontFaceFromHdc(screen.dc(), &face.p))) return false;
    ComHeld<host::IDWriteFontFace1> face1;
    if (host::FAILED(face.p->QueryInterface(host::IID_IDWriteFontFace1, face1.out()))) return false;
    host::UINT32 count = 0;
    // This call has no room for ranges and only asks for their count, so the error for a buffer
    // that is too small is an expected answer.
    const host::HRESULT sized = face1.p->GetUnicodeRanges(0, nullptr, &count);
    if (host::FAILED(sized) && sized != host::E_NOT_SUFFICIENT_BUFFER) return false;
    std::vector<host::DWRITE_UNICODE_RANGE> ranges(count);
    if (host::FAILED(face1.p->GetUnicodeRanges(count, ranges.data(), &count))) return false;
    // The second call wrote count again, so the loop is also held to the room that was made.
    for (host::UINT32 i = 0; i < count && i < ranges.size(); ++i) set.addRange(ranges[i].first, ranges[i].last);
    return true;
}

bool gdiUnicodeRanges(const FontSpec& font, CodePointSet& set, int32_t, int32_t) {
    if (!getFontUnicodeRanges) return false;
    ScreenFont screen(font);
    // Without a record to fill, GDI answers with the number of bytes it needs.
    const host::DWORD size = getFontUnicodeRanges(screen.dc(), nullptr);
    if (size == 0) return false;
    // Whole words, so that the record's fields are aligned.
    std::vector<host::DWORD> record((size + sizeof(host::DWORD) - 1) / sizeof(host::DWORD) + 1);
    auto* glyphSet = reinterpret_cast<host::GLYPHSET*>(record.data());
    if (getFontUnicodeRanges(screen.dc(), glyphSet) == 0) return true;
    // Only the bytes after the record's header can hold ranges: 40 bytes with a header of 16 leave
    // room for 6 ranges of 4 bytes.
    const std::size_t room = (size - offsetof(host::GLYPHSET, ranges)) / sizeof(host::WCRANGE);
    const host::WCRANGE* ranges = glyphSet->ranges;
    // A low end of 0x41 with 26 glyphs adds 0x41 to 0x5A. Ranges without glyphs are skipped,
    // because at a low end of 0 the last code point would wrap round to the largest number and the
    // set would take in everything.
    for (std::size_t i = 0; i < glyphSet->cRanges && i < room; ++i)
        if (ranges[i].cGlyphs > 0)
            set.addRange(ranges[i].wcLow, static_cast<uint32_t>(ranges[i].wcLow) + ranges[i].cGlyphs - 1);
    return true;
}

bool gdiAbcWidthsByGlyph(host::HDC dc, const uint16_t* glyphs, int32_t glyphCount, int32_t start, int32_t count,
                         host::ABC* out) {
    // Comparing count with glyphCount - start avoids a sum of start and count that could overflow.
    ZT_ASSERT(start >= 0 && start < glyphCount && count >= 0 && count <= glyphCount - start,
              "glyph range outside the index array");
    if (!getCharAbcWidthsI) return false;
    // GDI ignores the first-glyph argument when it gets an index array, hence the 0. The caller's
    // out needs room for count entries.
    return getCharAbcWidthsI(dc, 0, static_cast<host::UINT>(count), glyphs + start, out) != host::FALSE;
}

void loadGdiTextExtensions() {
    host::registerGdiLibraries();
    gdiLibrary = host::LoadLibraryW(gdiLibraryName);
    // Both pointers then stay null, and the functions that use them answer false.
    if (!gdiLibrary) return;
    getFontUnicodeRanges =
        reinterpret_cast<GetFontUnicodeRangesFn>(host::GetProcAddress(gdiLibrary, "GetFontUnicodeRanges"));
    getCharAbcWidthsI = reinterpret_cast<GetCharABCWidthsIFn>(host::GetProcAddress(gdiLibrary, "GetCharABCWidthsI"));
}

void freeGdiTextExtensions() {
    // The pointers are cleared before the library goes, so that no later call jumps into unloaded
    // code.
    getFontUnicodeRanges = nullptr;
    getCharAbcWidthsI = nullptr;
    if (gdiLibrary) host::FreeLibrary(gdiLibrary);
    gdiLibrary = 0;
}

} // namespace zt
