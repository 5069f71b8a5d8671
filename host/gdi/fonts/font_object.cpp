/*
 * Turns a logical font into an object behind an HFONT: name, weight and slant are matched to a
 * font file, its face is opened, and the height becomes an em size by that face's own metrics.
 * Contexts then select the object, and its count of selections decides whether it can be deleted,
 * so each selection must later be given up once. A context font of 0 stands for one shared stock
 * font, made on first use.
 */
#include "host/gdi/fonts/font_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/gdi/fonts/font_face.h"
#include "host/gdi/fonts/font_matching.h"
#include "host/kernel/code_pages.h"
#include "host/kernel/errors.h"

namespace host {

namespace {

// A height of 0 asks for the default size: a cell this many pixels high.
constexpr int64_t defaultCellHeight = 16;

std::string faceNameUtf8(const LOGFONTW& font) {
    int32_t length = 0;
    while (length < LF_FACESIZE - 1 && font.lfFaceName[length]) ++length;
    // An empty name makes the matcher use its generic family. Otherwise four bytes per UTF-16 unit
    // are ample, as UTF-8 needs at most three for one.
    if (length == 0) return {};
    char bytes[LF_FACESIZE * 4];
    int32_t n = WideCharToMultiByte(CP_UTF8, 0, font.lfFaceName, length, bytes, sizeof bytes, nullptr, nullptr);
    return std::string(bytes, static_cast<std::size_t>(std::max(n, 0)));
}

// lfHeight below 0 is the em itself; above 0 the cell, of which the em is upem / (winAscent +
// winDescent).
int32_t pixelsPerEmFor(LONG height, const FaceFacts& facts) {
    // Widened to 64 bits so that negating the lowest LONG cannot overflow. With 2048 units per em
    // and a cell of 2288 units, a height of 16 gives 16 * 2048 / 2288, rounded to 14, while -16
    // gives 16.
    int64_t h = height == 0 ? defaultCellHeight : height;
    int64_t em = -h;
    if (h > 0) {
        const int64_t cell = static_cast<int64_t>(facts.winAscent) + facts.winDescent;
        em = cell > 0 ? std::llround(static_cast<double>(h) * facts.unitsPerEm / static_cast<double>(cell)) : h;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(em, 1, maxPixelsPerEm));
}

std::unique_ptr<FontObject> makeFont(const LOGFONTW& logFont) {
    auto font = std::make_unique<FontObject>();
    font->logFont = logFont;
    font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    const FontMatch match = matchFont(faceNameUtf8(font->logFont), logFont.lfWeight, logFont.lfItalic != 0);
    // Without a file, or when the face does not open, sized stays null but the object is still
    // made, so users of sized must test it.
    if (!match.file.empty())
        if (std::shared_ptr<FontFace> face = FontFace::open(match.file, match.index))
            font->sized = SizedFont::get(face, pixelsPerEmFor(logFont.lfHeight, face->facts()), match.synthesis);
    return font;
}

// The stock font's handle once it is made (0 before).
std::atomic<HFONT> stockHandle{0};

// What a fresh context holds: the default face at the default size, never deleted. Made on first
// use, from the configuration of that moment.
HFONT stockFont() {
    // The static is initialised once even when threads race here. The same statement publishes the
    // handle, which lets deleteFont recognise the stock font without making it.
    static HFONT font = stockHandle = addGdiObject(makeFont(LOGFONTW{}));
    return font;
}

} // namespace

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return addGdiObject(makeFont(*font));
}

FontObject& selectedFont(DeviceContext& context) {
    if (auto* font = gdiObjectAs<FontObject>(context.font)) return *font;
    return *gdiObjectAs<FontObject>(stockFont());
}

HGDIOBJ selectFont(DeviceContext& context, HFONT font) {
    auto* object = gdiObjectAs<FontObject>(font);
    if (!object) return 0;
    const HFONT previous = context.font ? context.font : stockFont();
    // Selecting the font already in place leaves its count alone; a fresh context given the stock
    // font keeps its 0.
    if (font == previous) return previous;
    ++object->selections;
    fontDeselected(context.font);
    context.font = font;
    return previous;
}

BOOL deleteFont(HFONT font) {
    if (font == stockHandle) return TRUE;
    auto* object = gdiObjectAs<FontObject>(font);
    if (!object || object->selections > 0) return FALSE;
    removeGdiObject(font);
    return TRUE;
}

void fontDeselected(HFONT font) {
    if (auto* object = gdiObjectAs<FontObject>(font)) --object->selections;
}

std::shared_ptr<SizedFont> linkedFont(const FontObject& font, std::span<const uint32_t> characters) {
    const LOGFONTW& lf = font.logFont;
    const FontMatch match = matchFontForCharacters(faceNameUtf8(lf), lf.lfWeight, lf.lfItalic != 0, characters);
    if (match.file.empty()) return nullptr;
    std::shared_ptr<FontFace> face = FontFace::open(match.file, match.index);
    // The face that already lacks the characters is no help, so finding it again counts as finding
    // none.
    if (!face || (font.sized && face == font.sized->face())) return nullptr;
    return SizedFont::get(face, pixelsPerEmFor(lf.lfHeight, face->facts()), match.synthesis);
}

} // namespace host
