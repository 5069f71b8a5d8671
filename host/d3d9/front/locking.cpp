/*
 * Box helpers for locks, with right, bottom and back as exclusive edges.
 */
#include "host/d3d9/front/locking.h"

namespace host::d3d9 {

bool boxInside(const D3DBOX& box, UINT width, UINT height, UINT depth) {
    // On a 4-wide level, 0 to 4 passes and 2 to 2 fails as empty.
    return box.Left < box.Right && box.Top < box.Bottom && box.Front < box.Back && box.Right <= width &&
           box.Bottom <= height && box.Back <= depth;
}

D3DBOX wholeBox(const PixelStore& store) {
    return {0, 0, store.width, store.height, 0, store.depth};
}

} // namespace host::d3d9
