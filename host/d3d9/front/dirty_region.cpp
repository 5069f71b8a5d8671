/*
 * Keeps a short list of changed boxes in the largest level's coordinates and converts them for
 * smaller levels on request. Adding drops redundant boxes and, past maxDirtyBoxes, merges the list
 * into one bounding box. The region may therefore cover unchanged pixels, but it does not lose
 * changed ones.
 */
#include "host/d3d9/front/dirty_region.h"

#include <algorithm>

#include "host/d3d9/d3d9_constants.h"

namespace host::d3d9 {

namespace {

bool contains(const D3DBOX& outer, const D3DBOX& inner) {
    return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Front <= inner.Front &&
           outer.Right >= inner.Right && outer.Bottom >= inner.Bottom && outer.Back >= inner.Back;
}

// Shifting a 32-bit value by 32 or more is undefined, so such levels are answered directly.
UINT scaledDown(UINT value, UINT level) {
    return level >= 32 ? 0 : value >> level;
}

UINT scaledUp(UINT value, UINT level) {
    if (level >= 32) return value ? 1 : 0;
    // Rounds up, in 64 bits so that the addition cannot wrap: 5 at level 1 gives (5 + 1) >> 1 = 3,
    // where scaledDown gives 2.
    return static_cast<UINT>((static_cast<uint64_t>(value) + (uint64_t{1} << level) - 1) >> level);
}

} // namespace

void DirtyRegion::add(const D3DBOX& box) {
    for (const D3DBOX& b : boxes_)
        if (contains(b, box)) return;
    // The new box is not in the list yet; contains accepts equal boxes, so erasing after the push
    // would remove it too.
    std::erase_if(boxes_, [&](const D3DBOX& b) { return contains(box, b); });
    boxes_.push_back(box);
    if (boxes_.size() <= maxDirtyBoxes) return;
    D3DBOX all = boxes_.front();
    for (const D3DBOX& b : boxes_) {
        all.Left = std::min(all.Left, b.Left);
        all.Top = std::min(all.Top, b.Top);
        all.Front = std::min(all.Front, b.Front);
        all.Right = std::max(all.Right, b.Right);
        all.Bottom = std::max(all.Bottom, b.Bottom);
        all.Back = std::max(all.Back, b.Back);
    }
    boxes_.assign(1, all);
}

std::vector<D3DBOX> DirtyRegion::atLevel(UINT level, UINT width, UINT height, UINT depth) const {
    std::vector<D3DBOX> result;
    for (const D3DBOX& b : boxes_) {
        // The fields run left, top, right, bottom, front, back. Level sizes round down while far
        // edges round up, so the far edges are clamped: in a 5-wide texture, level 1 is 2 wide but
        // an edge at 5 scales to 3.
        D3DBOX s{scaledDown(b.Left, level),
                 scaledDown(b.Top, level),
                 std::min(scaledUp(b.Right, level), width),
                 std::min(scaledUp(b.Bottom, level), height),
                 scaledDown(b.Front, level),
                 std::min(scaledUp(b.Back, level), depth)};
        // Clamping can empty a box: 4 to 5 in that 5-wide texture becomes 2 to 2 at level 1 and is
        // dropped.
        if (s.Left < s.Right && s.Top < s.Bottom && s.Front < s.Back) result.push_back(s);
    }
    return result;
}

} // namespace host::d3d9
