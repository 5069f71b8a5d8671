#pragma once
// The picture formats of locked device surfaces.
#include "host/d3d9/types.h"

namespace zt {

class PixelFormat;

// The picture format whose pixels are laid out as the surface format's; an assertion failure for
// a format device surfaces are not made in.
PixelFormat* pixelFormatOfSurfaceFormat(host::D3DFORMAT format);

} // namespace zt
