#include "host/gdi/fonts/unicode_ranges.h"

#include <map>
#include <mutex>

// fcfreetype.h leans on what fontconfig.h declares.
#include <fontconfig/fontconfig.h>
// clang-format off
#include <fontconfig/fcfreetype.h>
// clang-format on

#include "host/gdi/fonts/font_object.h"

namespace host {

namespace {

constexpr uint32_t pageBits = 256;
constexpr uint32_t wordBits = 32;

std::vector<CodePointRange> readRanges(FontFace& face) {
    FcCharSet* set = nullptr;
    {
        std::lock_guard guard(face.lock());
        set = FcFreeTypeCharSet(face.face(), nullptr);
    }
    std::vector<CodePointRange> ranges;
    if (!set) return ranges;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 page = FcCharSetFirstPage(set, map, &next); page != FC_CHARSET_DONE;
         page = FcCharSetNextPage(set, map, &next)) {
        for (uint32_t bit = 0; bit < pageBits; ++bit) {
            if (!(map[bit / wordBits] & (1u << (bit % wordBits)))) continue;
            const uint32_t c = page + bit;
            if (!ranges.empty() && ranges.back().last + 1 == c)
                ranges.back().last = c;
            else
                ranges.push_back({c, c});
        }
    }
    FcCharSetDestroy(set);
    return ranges;
}

struct RangeCache {
    std::mutex lock;
    std::map<const FontFace*, std::vector<CodePointRange>> ranges;
};

RangeCache& rangeCache() {
    static RangeCache c;
    return c;
}

} // namespace

const std::vector<CodePointRange>& faceCodePointRanges(FontFace& face) {
    RangeCache& c = rangeCache();
    {
        std::lock_guard guard(c.lock);
        auto it = c.ranges.find(&face);
        if (it != c.ranges.end()) return it->second;
    }
    // Read outside the cache's lock: the face has its own. Faces live as long as the process,
    // so their addresses are never reused; a race only reads the same ranges twice.
    std::vector<CodePointRange> ranges = readRanges(face);
    std::lock_guard guard(c.lock);
    return c.ranges.try_emplace(&face, std::move(ranges)).first->second;
}

std::shared_ptr<FontFace> selectedFace(HDC dc) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    if (!context) return nullptr;
    FontObject& font = selectedFont(*context);
    return font.sized ? font.sized->face() : nullptr;
}

} // namespace host
