#pragma once
// The camera of every GPU drawing: one perspective shared by the render context's matrices and
// the CPU projection helpers, so that what the CPU predicts is where the GPU draws.
//
// The eye stands eyeDepth scene units in front of the plane z = 0 (the scene view puts it at
// minus the viewport height) above the scene rectangle's centre. The CPU projection of a point p
// seen from eye e is
//     s = e + (p - e) * c / (p.z * t - e.z)            (projectPoint, c = projectionNumerator)
// in scene units: with e.z = -H, s = e + (p - e) * H / (H + p.z * t), so the plane z = 0 is drawn
// at its own size and deeper points shrink towards the eye. A scene point s lands on the target
// pixel Pe + (s - e) * pixelsPerUnit, Pe being the eye's pixel (pixel origin + half the scene
// size + view shift + pixel-centre offset - render-target offset).
//
// The matrices (row vectors, v * M, as Direct3D multiplies) give the same pixel:
//   world:      x' = ppu.x (p.x - e.x), y' = -ppu.y (p.y - e.y) (y up), w = t p.z + H
//               rows [ppu.x 0 0 0] [0 -ppu.y 0 0] [0 0 t 0] [-ppu.x e.x, ppu.y e.y, H, 1]
//   view:       identity (the eye's pixel is placed by the projection)
//   projection: X = (2H / Wv) x' + cx w, Y = (2H / Hv) y' + cy w, Z = q w - q n, W = w with
//               q = f / (f - n) and (cx, cy) the eye pixel in the viewport's clip coordinates:
//               cx = 2 (Pe.x - Vl) / Wv - 1, cy = 1 - 2 (Pe.y - Vt) / Hv
//               rows [2H/Wv 0 0 0] [0 2H/Hv 0 0] [cx cy q 1] [0 0 -q n 0]
// After the divide by w: ndc.x = 2 (Pe.x - Vl + (p.x - e.x) ppu.x H / w) / Wv - 1, which the
// viewport maps to pixel Pe.x + (p.x - e.x) ppu.x H / w, the CPU answer; likewise for y.
#include "drawing/geometry/vectors.h"

namespace zt {

// t: the tangent of the view's fixed angle (30 degrees).
constexpr double cameraTangent = 0.57735026918962576;
// c of projectPoint: the plane z = 0 is drawn at its own size.
constexpr double projectionNumerator = 1.0;
// Below this |depth| a projected point is treated as at the eye.
constexpr double projectionMinDepth = 1e-6;
constexpr double projectionFarFactor = 1e6;
// Near and far planes of the camera depth w.
constexpr float cameraNear = 1.0f;
constexpr float cameraFar = 1.0e6f;
// The viewport's depth range.
constexpr float viewportMinDepth = 0.0f;
constexpr float viewportMaxDepth = 1.0f;
// The clip scale's and pixels per unit's numerators and the scene-origin factor k.
constexpr double clipScaleNumerator = 2.0;
constexpr double pixelsPerUnitNumerator = 1.0;
constexpr double sceneOriginFactor = 0.5;

// The screen point, in scene units, where point appears seen from eye.
Vec2 projectPoint(const Vec3& point, const Vec3& eye, double tangent);

} // namespace zt
