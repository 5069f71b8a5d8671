/*
 * Calls GetCharacterPlacementW with just the arrays the mask selects. If that call fails and
 * order, advances, carets or glyphs were wanted, the order, glyphs and advances among them are
 * rebuilt from the characters' glyph indices. The result still reports the failure, so a false
 * return can come with usable arrays.
 */
#include "drawing/shaping/character_placement.h"

#include <algorithm>
#include <numeric>

#include "drawing/fallback/font_coverage.h"
#include "host/gdi/gdi.h"

namespace zt {

int32_t CharacterPlacement::glyphCount() const {
    // The comparison is unsigned, so the result always fits the int32_t cast.
    return static_cast<int32_t>(std::min<host::UINT>(results.nGlyphs, static_cast<host::UINT>(count)));
}

bool characterPlacement(CharacterPlacement& out, host::HDC dc, const Char* text, int32_t count, host::DWORD flags,
                        uint32_t mask) {
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    out.count = static_cast<int32_t>(n);
    host::GCP_RESULTSW& r = out.results;
    // A reused record would otherwise pass GDI the earlier call's pointers for arrays this mask
    // leaves out.
    r = {};
    r.lStructSize = sizeof r;
    r.nGlyphs = static_cast<host::UINT>(n);
    r.nMaxFit = static_cast<int32_t>(n);
    out.outString.assign(mask & placeOutString ? n : 0, 0);
    out.order.assign(mask & placeOrder ? n + 1 : 0, static_cast<host::UINT>(-1));
    out.dx.assign(mask & placeAdvances ? n + 1 : 0, -1);
    out.carets.assign(mask & placeCarets ? n : 0, 0);
    out.classes.assign(mask & placeClasses ? n : 0, 0);
    out.glyphs.assign(mask & placeGlyphs ? n : 0, 0);
    if (mask & placeOutString) r.lpOutString = out.outString.data();
    if (mask & placeOrder) r.lpOrder = out.order.data();
    if (mask & placeAdvances) r.lpDx = out.dx.data();
    if (mask & placeCarets) r.lpCaretPos = out.carets.data();
    if (mask & placeClasses) r.lpClass = out.classes.data();
    if (mask & placeGlyphs) r.lpGlyphs = out.glyphs.data();
    const bool ok = host::GetCharacterPlacementW(dc, text, count, 0, &r, flags) != 0;
    if (ok || !(mask & (placeOrder | placeAdvances | placeCarets | placeGlyphs))) return ok;

    // The failed call may have changed the count; glyphCount() must answer n for the fallback.
    r.nGlyphs = static_cast<host::UINT>(n);
    // The extra last element keeps its -1: three characters give 0, 1, 2, -1.
    if (mask & placeOrder) std::iota(out.order.begin(), out.order.begin() + n, 0u);
    // These zeros remain as the advances if the ABC widths cannot be read below.
    if (mask & placeAdvances) std::fill(out.dx.begin(), out.dx.begin() + n, 0);
    if (n == 0) return ok;
    std::vector<uint16_t> indices(n, 0);
    // 0xFFFF is also GDI's mark for a missing glyph, so a failed lookup reads as every glyph
    // missing.
    if (host::GetGlyphIndicesW(dc, text, count, indices.data(), host::GGI_MARK_NONEXISTING_GLYPHS) ==
        static_cast<host::DWORD>(host::GDI_ERROR))
        std::fill(indices.begin(), indices.end(), 0xFFFF);
    if (mask & placeGlyphs) std::copy(indices.begin(), indices.end(), out.glyphs.begin());
    std::vector<host::ABC> abc(n);
    if ((mask & placeAdvances) && gdiAbcWidthsByGlyph(dc, indices.data(), count, 0, count, abc.data()))
        for (std::size_t k = 0; k < n; ++k) out.dx[k] = abc[k].abcA + static_cast<int32_t>(abc[k].abcB) + abc[k].abcC;
    return ok;
}

} // namespace zt
