#pragma once
// ZoomingBoxShape: the picture comes forward out of the distance, a box growing from the centre
// of the frame to the whole frame while it fades in, with a soft edge of the feather width
// (scaled with the box) fading out round it. size is not used. Range 0..1, fixed point the
// centre.
#include "gpu/transitions/shapes/triangle_shape.h"

namespace zt {

class ZoomingBoxShape : public RevealShape {
public:
    ZoomingBoxShape(const ShapeFrame& frame, float featherWidth);

    void render(float t) override;

private:
    float featherWidth_;
};

} // namespace zt
