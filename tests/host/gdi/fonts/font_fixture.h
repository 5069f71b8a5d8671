#pragma once
// Fonts of the test configuration (tests/support/test_fonts.h) selected into a context for the
// life of a scope, and a screen context of the test's own.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "host/gdi/fonts.h"
#include "tests/support/test_fonts.h"

namespace host {

inline LOGFONTW logFont(std::u16string_view face, LONG height, LONG weight = FW_NORMAL, bool italic = false,
                        bool underline = false, bool strikeOut = false) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    f.lfUnderline = underline;
    f.lfStrikeOut = strikeOut;
    f.lfCharSet = DEFAULT_CHARSET;
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), f.lfFaceName);
    return f;
}

struct ScreenContext {
    HDC dc = GetDC(0);
    ~ScreenContext() { ReleaseDC(0, dc); }
};

struct SelectedFont {
    HDC dc;
    HFONT font;
    HGDIOBJ previous;
    SelectedFont(HDC context, const LOGFONTW& f)
        : dc(context)
        , font(CreateFontIndirectW(&f))
        , previous(SelectObject(context, font)) {}
    ~SelectedFont() {
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;
};

// The box font at 20 pixels per em, where every glyph edge is a whole pixel.
constexpr LONG boxEm = -20;

} // namespace host
