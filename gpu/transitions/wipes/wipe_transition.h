#pragma once
// WipeTransition: a front moves across the rectangle and reveals the layer picture behind it;
// everything the front has passed is opaque, and a feathered band of featherWidth behind the
// front fades from opaque to transparent along an ease curve. Each shape says what the distance
// of a point is (from the origin, or along a diagonal) and how the region between two distances
// is drawn; the base turns the revealed distance into those regions. Everything is drawn as
// alpha triangles through the mesh's polygon layer, levels 0 (transparent) to 255 (opaque).
#include <array>
#include <cstdint>

#include "drawing/geometry/vectors.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/transition.h"

namespace zt {

// The feather's ease samples: positions i x 255 / 14 over 0..255 and the ease at each.
constexpr int32_t wipeEaseSampleCount = 15;
// The quadratic ease-in/ease-out over 0..255 (constants in transition_constants.h).
float wipeEase(float x);
// Position in x, level in y.
const std::array<Vec2, wipeEaseSampleCount>& wipeEaseSamples();

// The band index of the opaque core; feathered sub-bands count from 0.
constexpr int32_t wipeCoreBandIndex = -1;

// (centre x + radius x cos angle, centre y + radius x sin angle, level).
Vec3 polarPoint(Vec2 centre, float radius, double angle, float level);

class GridPolygonLayer;

class WipeTransition : public Transition {
public:
    // The base's work, then the origin from its fractions and the shape's reach. An empty
    // rectangle has nothing to reveal: its reach is 0.
    void setGeometry(const Rect& rect, float duration, float featherWidth) override;
    // The front at reach x fraction (measured back from reach for a closing wipe), the opaque
    // core behind it and the feather from featherWidth behind it up to it.
    void render(GridMesh& mesh) override;

    Vec2 originFraction() const { return originFraction_; }
    // In rectangle coordinates, set by setGeometry.
    Vec2 origin() const { return origin_; }
    // The revealed distance at which the whole rectangle is opaque, feather included.
    float reach() const { return reach_; }

protected:
    WipeTransition(float xFraction, float yFraction);

    // Sets reach (and the shape's own fields) for the current, non-empty rectangle.
    virtual void computeReach() = 0;
    // Draws the region whose distance lies between from and to, the level varying linearly
    // from levelFrom at from to levelTo at to. index numbers the feathered sub-bands from 0;
    // the opaque core is wipeCoreBandIndex.
    virtual void emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) = 0;

    // The opaque core up to distance inner and the feather from inner to outer: at most 14
    // linear sub-bands along the ease curve, levels 255 at inner to 0 at outer.
    void emitFeatheredRange(float inner, float outer);
    // Maps the vertices from the geometry rectangle to the placement rectangle, keeping the
    // origin at the same fractional place, and draws them.
    void emitTriangle(const TriangleVertices& vertices);
    // The rectangle (x0, y0)..(x1, y1) as two triangles, with levels at its corners.
    void emitQuad(float x0, float y0, float x1, float y1, float levelTopLeft, float levelTopRight,
                  float levelBottomRight, float levelBottomLeft);
    // The convex quad p0..p3 as (p0, p1, p3) and (p1, p2, p3).
    void emitQuadPoints(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3);
    // The ring between two polygons around the origin whose corners lie at the corner
    // directions scaled by inner and by outer: one quad per side, inner edge at levelFrom and
    // outer edge at levelTo. The diamond and the box are such rings.
    void emitCornerRing(const std::array<Vec2, 4>& corners, float inner, float outer, float levelFrom, float levelTo);

    // Per axis, the distance from the origin to the rectangle (0 within its span) and to its
    // farther edge.
    Vec2 gapToRect() const;
    Vec2 farthestEdges() const;

    void setReach(float reach) { reach_ = reach; }

private:
    Vec2 originFraction_;
    Vec2 origin_;
    float reach_ = 0;
    // Bound to the mesh's polygon layer while render runs.
    GridPolygonLayer* emit_ = nullptr;
};

} // namespace zt
