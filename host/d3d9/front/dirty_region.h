#pragma once
// What changed in a texture's largest level since its last UpdateTexture, as boxes (z from 0 to 1
// for a 2-D texture). Only the largest level records; a smaller level counts the same region
// scaled down, rounded outward, as Direct3D does.
#include <vector>

#include "host/d3d9/types.h"

namespace host::d3d9 {

class DirtyRegion {
public:
    void add(const D3DBOX& box);
    void clear() { boxes_.clear(); }
    bool empty() const { return boxes_.empty(); }
    const std::vector<D3DBOX>& boxes() const { return boxes_; }
    // The boxes of a level of the given size.
    std::vector<D3DBOX> atLevel(UINT level, UINT width, UINT height, UINT depth) const;

private:
    std::vector<D3DBOX> boxes_;
};

} // namespace host::d3d9
