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
#include "drawing/geometry/affine_basis.h"
#include "drawing/geometry/vectors.h"
#include "host/d3d9/types.h"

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

// unprojectToPlane keeps the plane's ray term at least this far from 0 (a plane seen edge-on).
constexpr double planeMinDenominator = 1e-9;
// edgesTooClose: a squared length at most this (scene units squared) is no edge; adjacent edges
// whose squared cosine exceeds the second are nearly parallel (within about 1.3 degrees).
constexpr double edgeMinSquaredLength = 1e-8;
constexpr double edgeMaxSquaredCosine = 0.9995;
// The c of a feathered quad's outer ring: with projectionNumerator 1 a move at any depth,
// scaled by c - z t / e.z, projects to the same screen distance.
constexpr double featherDepthNumerator = 1.0;
// The second texture-coordinate set of a three-texture feathered quad: its two chroma planes
// are half the size of the luma plane.
constexpr float chromaCoordinateScale = 0.5f;

// The screen point, in scene units, where point appears seen from eye.
Vec2 projectPoint(const Vec3& point, const Vec3& eye, double tangent);
// Whether the basis's third axis points away from the eye: the eye, its depth undone by
// cameraTangent, has a negative third coordinate. With y down, a quad's axes (x, y, x cross y)
// seen the right way round face away; mirrored or turned past edge-on they do not.
bool isFacingAway(const AffineBasis3& basis, const Vec3& eye);
// The point of the plane through the basis's origin and its two axes that projectPoint draws at
// screen point; the eye's depth must not be 0.
Vec3 unprojectToPlane(Vec2 screen, const AffineBasis3& basis, const Vec3& eye, double tangent);
// Either vector is too short, or the two are nearly parallel.
bool edgesTooClose(Vec2 a, Vec2 b);
void setIdentity(host::D3DMATRIX& matrix);

} // namespace zt
