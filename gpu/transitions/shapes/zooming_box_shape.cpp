/*
 * Draws the frame as one box scaled about its centre by the progress, its shade falling from 255
 * to 0, then surrounds it with four quads as the feather. The feather scales with the same
 * progress, so at the end it lies wholly outside the frame.
 */
#include "gpu/transitions/shapes/zooming_box_shape.h"

#include <cmath>

#include "gpu/transitions/transition_constants.h"

namespace zt {

// An infinite, NaN or negative feather counts as 0, and render then stops after the box.
ZoomingBoxShape::ZoomingBoxShape(const ShapeFrame& frame, float featherWidth)
    : RevealShape(frame, unitShapeRange, Vec2{0.5f, 0.5f})
    , featherWidth_(std::isfinite(featherWidth) && featherWidth > 0 ? featherWidth : 0) {}

void ZoomingBoxShape::render(float t) {
    const float p = stepProgress(t, unitShapeRange.start, unitShapeRange.end - unitShapeRange.start);
    if (!(p > 0)) return;
    const ShapeFrame& f = frame();
    const ShapeBox whole{f.left, f.top, f.right(), f.bottom()};
    const float shade = transitionFullLevel * (1 - p);
    emitScaledBox(whole, p, p, shade);
    const float band = featherWidth_ * p;
    if (!(band > 0)) return;
    // The ring from the box's edge outwards, opaque as the box inside and clear outside.
    const float cx = f.left + f.width / 2;
    const float cy = f.top + f.height / 2;
    // In a frame 200 wide at p = 0.5, hw is 50; a feather of 20 then reaches 60 from the centre.
    const float hw = p >= 1 ? f.width / 2 : f.width / 2 * p;
    const float hh = p >= 1 ? f.height / 2 : f.height / 2 * p;
    const Vec3 inner[4] = {
        {cx - hw, cy - hh, shade}, {cx + hw, cy - hh, shade}, {cx + hw, cy + hh, shade}, {cx - hw, cy + hh, shade}};
    const Vec3 outer[4] = {{cx - hw - band, cy - hh - band, transitionFullLevel},
                           {cx + hw + band, cy - hh - band, transitionFullLevel},
                           {cx + hw + band, cy + hh + band, transitionFullLevel},
                           {cx - hw - band, cy + hh + band, transitionFullLevel}};
    // j wraps from 3 back to 0, which closes the ring.
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t j = (i + 1) % 4;
        emitQuad(inner[i], outer[i], outer[j], inner[j]);
    }
}

} // namespace zt
