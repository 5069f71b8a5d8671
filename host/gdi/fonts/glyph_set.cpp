// GetFontUnicodeRanges: the glyph set of the selected font's face, in the BMP ranges GDI reports.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "host/gdi/fonts.h"
#include "host/gdi/fonts/unicode_ranges.h"
#include "host/kernel/errors.h"

namespace host {

namespace {

constexpr uint32_t lastBmpCodePoint = 0xFFFF;
// cGlyphs is 16-bit: a longer range is reported in pieces.
constexpr uint32_t maxRangeLength = 0xFFFF;

std::vector<WCRANGE> bmpRanges(const std::vector<CodePointRange>& ranges, DWORD& supported) {
    std::vector<WCRANGE> out;
    supported = 0;
    for (const CodePointRange& r : ranges) {
        // Relies on ranges in ascending order: the first one that starts past the BMP ends the
        // walk. One that straddles the limit is cut at it.
        if (r.first > lastBmpCodePoint) break;
        const uint32_t last = std::min(r.last, lastBmpCodePoint);
        for (uint32_t low = r.first; low <= last;) {
            // A range covering the whole BMP has 65 536 characters and becomes two pieces, 65 535
            // from 0 and one at 0xFFFF. low is 32 bits wide, so it can step past 0xFFFF and end
            // the loop.
            const uint32_t length = std::min(last - low + 1, maxRangeLength);
            out.push_back({static_cast<char16_t>(low), static_cast<uint16_t>(length)});
            supported += length;
            low += length;
        }
    }
    return out;
}

DWORD recordSize(std::size_t rangeCount) {
    // Counts at least one range, which leaves room for the zeroed ranges[0] written when the face
    // has none.
    return static_cast<DWORD>(offsetof(GLYPHSET, ranges) + std::max<std::size_t>(rangeCount, 1) * sizeof(WCRANGE));
}

} // namespace

DWORD GetFontUnicodeRanges(HDC dc, GLYPHSET* glyphSet) {
    const std::shared_ptr<FontFace> face = selectedFace(dc);
    if (!face) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD supported = 0;
    const std::vector<WCRANGE> ranges = bmpRanges(faceCodePointRanges(*face), supported);
    const DWORD size = recordSize(ranges.size());
    // A null glyphSet asks for the size; otherwise the caller's buffer must hold that many bytes.
    if (!glyphSet) return size;
    glyphSet->cbThis = size;
    glyphSet->flAccel = 0;
    glyphSet->cGlyphsSupported = supported;
    glyphSet->cRanges = static_cast<DWORD>(ranges.size());
    glyphSet->ranges[0] = {0, 0};
    if (!ranges.empty()) std::memcpy(glyphSet->ranges, ranges.data(), ranges.size() * sizeof(WCRANGE));
    return size;
}

} // namespace host
