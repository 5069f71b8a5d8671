// GetCharacterPlacementW of fonts.h over the shared layout, and its test switch.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "host/gdi/fonts/font_object.h"
#include "host/gdi/fonts/text_layout.h"
#include "host/gdi/placement_script.h"
#include "host/kernel/errors.h"

namespace host {

namespace {

// A call with a flag outside this set fails with ERROR_INVALID_PARAMETER before any layout is
// done.
constexpr DWORD supportedFlags = GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_DIACRITIC | GCP_CLASSIN | GCP_ERROR;

struct ScriptSwitch {
    std::mutex lock;
    std::shared_ptr<const CharacterPlacementScript> script;
};

ScriptSwitch& scriptSwitch() {
    static ScriptSwitch s;
    return s;
}

// Hands out a share of the script, so the caller runs it after the lock is released, and a script
// replaced meanwhile lives until that call ends.
std::shared_ptr<const CharacterPlacementScript> currentScript() {
    ScriptSwitch& s = scriptSwitch();
    std::lock_guard guard(s.lock);
    return s.script;
}

// Where each cluster's glyphs start, and the pen before each glyph.
struct Clusters {
    std::vector<int32_t> firstGlyph; // per code unit that starts a cluster, else -1
    std::vector<int32_t> x;          // per glyph: the pen before it
};

// Walks the glyphs in display order. Each glyph's cluster must be below count, as it indexes
// firstGlyph directly. Clusters 0, 0, 2 with advances 10, 0, 12 over three code units give
// firstGlyph {0, -1, 2} and x {0, 10, 10}.
Clusters clustersOf(const TextLayout& layout, std::size_t count) {
    Clusters c;
    c.firstGlyph.assign(count, -1);
    c.x.resize(layout.glyphs.size());
    int64_t pen = 0;
    for (std::size_t g = 0; g < layout.glyphs.size(); ++g) {
        int32_t& first = c.firstGlyph[layout.glyphs[g].cluster];
        if (first < 0) first = static_cast<int32_t>(g);
        c.x[g] = static_cast<int32_t>(pen);
        pen += layout.glyphs[g].advance;
    }
    return c;
}

// The x of each character's leading edge: the left edge of its cluster left to right, the right
// edge right to left, the characters of a cluster sharing its width evenly.
void caretPositions(const TextLayout& layout, const Clusters& c, std::size_t count, int32_t* caret) {
    // Code unit 0 must start a cluster, since its firstGlyph is used as an index. Later starts
    // hold by themselves: end stops only at a unit with a first glyph or at count.
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && c.firstGlyph[end] < 0) ++end;
        const auto first = static_cast<std::size_t>(c.firstGlyph[start]);
        std::size_t last = first;
        while (last < layout.glyphs.size() && layout.glyphs[last].cluster == start) ++last;
        // The cluster's glyphs must stand side by side, for the run counted above ends at the
        // first glyph of another cluster.
        const int64_t left = c.x[first];
        int64_t width = 0;
        for (std::size_t g = first; g < last; ++g) width += layout.glyphs[g].advance;
        const auto n = static_cast<int64_t>(end - start);
        for (std::size_t i = start; i < end; ++i) {
            // Multiplying before dividing keeps rounding errors from adding up. A width of 10 over
            // three characters gives shares 0, 3, 6; with left at 20 the carets are 20, 23, 26
            // left to right and 30, 27, 24 right to left.
            const int64_t share = width * static_cast<int64_t>(i - start) / n;
            caret[i] = static_cast<int32_t>(layout.levels[i] & 1 ? left + width - share : left + share);
        }
        start = end;
    }
}

// Null arrays are skipped. The caller has checked the room for the per-glyph arrays; lpOrder,
// lpCaretPos and lpOutString are indexed by character and need count elements.
void fill(const TextLayout& layout, const char16_t* text, std::size_t count, GCP_RESULTSW& r) {
    const Clusters c = clustersOf(layout, count);
    for (std::size_t g = 0; g < layout.glyphs.size(); ++g) {
        const LayoutGlyph& glyph = layout.glyphs[g];
        // An index too big for 16 bits becomes 0, the missing glyph, where a plain cast would name
        // some other glyph.
        if (r.lpGlyphs) r.lpGlyphs[g] = glyph.glyph > 0xFFFF ? 0 : static_cast<char16_t>(glyph.glyph);
        if (r.lpDx) r.lpDx[g] = glyph.advance;
        if (r.lpClass) r.lpClass[g] = static_cast<char>(layout.classes[glyph.cluster]);
    }
    if (r.lpOrder) {
        int32_t current = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // A character inside a cluster keeps the glyph of the cluster's start: firstGlyph {0,
            // -1, 2} gives the order 0, 0, 2.
            if (c.firstGlyph[i] >= 0) current = c.firstGlyph[i];
            r.lpOrder[i] = static_cast<UINT>(current);
        }
    }
    if (r.lpCaretPos) caretPositions(layout, c, count, r.lpCaretPos);
    if (r.lpOutString) {
        // Cluster by cluster in display order, each one's characters as they stand.
        std::size_t out = 0;
        for (std::size_t g = 0; g < layout.glyphs.size(); ++g) {
            const uint32_t start = layout.glyphs[g].cluster;
            // A cluster of several glyphs is written once, at its first glyph. Two characters
            // whose glyphs come in cluster order 1, 0 are written swapped.
            if (c.firstGlyph[start] != static_cast<int32_t>(g)) continue;
            for (std::size_t i = start; i < count && (i == start || c.firstGlyph[i] < 0); ++i)
                r.lpOutString[out++] = text[i];
        }
    }
    // On entry nGlyphs was the room in the arrays; from here on it is the number of glyphs
    // written.
    r.nGlyphs = static_cast<UINT>(layout.glyphs.size());
    r.nMaxFit = static_cast<int32_t>(count);
}

} // namespace

void setCharacterPlacementScript(CharacterPlacementScript script) {
    ScriptSwitch& s = scriptSwitch();
    std::lock_guard guard(s.lock);
    // An empty function is stored as null, which sends later calls back to the real layout.
    s.script = script ? std::make_shared<const CharacterPlacementScript>(std::move(script)) : nullptr;
}

// An installed script answers before any argument is checked. Without results the call still lays
// the text out and returns its extent.
DWORD GetCharacterPlacementW(HDC dc, const char16_t* text, int32_t count, int32_t, GCP_RESULTSW* results, DWORD flags) {
    if (const auto script = currentScript()) return (*script)(dc, text, count, results, flags);
    auto* context = gdiObjectAs<DeviceContext>(dc);
    if (!context || count < 0 || (count > 0 && !text) || (flags & ~supportedFlags) ||
        (results && results->lStructSize < sizeof(GCP_RESULTSW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FontObject& font = selectedFont(*context);
    if (!font.sized) return 0;
    const auto n = static_cast<std::size_t>(count);
    // Preset classes are read before anything is written over them.
    std::vector<uint8_t> presets;
    // The class array is read no further than nGlyphs, the room its owner declared, even when the
    // text is longer.
    if ((flags & GCP_CLASSIN) && results && results->lpClass)
        presets.assign(results->lpClass, results->lpClass + std::min<std::size_t>(n, results->nGlyphs));
    LayoutOptions options;
    options.ligatures = flags & GCP_LIGATE;
    options.reorder = flags & GCP_REORDER;
    options.linkFonts = false;
    options.marksWithBase = flags & GCP_DIACRITIC;
    options.presetClasses = presets;
    options.perCharacter = true;
    const TextLayout layout = layoutText(font, text, n, options);
    if (results) {
        // Tested before fill, so a call that fails for lack of room leaves the caller's arrays
        // untouched.
        if (layout.glyphs.size() > results->nGlyphs) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        fill(layout, text, n, *results);
    }
    // Width goes in the low word and height in the high word, each cut to 16 bits: 300 by 20 gives
    // 0x0014012C, and a width of 65636 reads as 100.
    return static_cast<DWORD>(layout.width & 0xFFFF) | static_cast<DWORD>(font.sized->metrics().height & 0xFFFF) << 16;
}

} // namespace host
