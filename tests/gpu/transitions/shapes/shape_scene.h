#pragma once
// What the fold and shape tests share: the rectangle they lay out in, the raw triangles a shape
// hands its sink, and the check that a reveal grows from nothing to the whole rectangle.
#include <vector>

#include <gtest/gtest.h>

#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "gpu/transitions/placement_map.h"
#include "gpu/transitions/shapes/triangle_shape.h"
#include "gpu/transitions/transition.h"
#include "gpu/transitions/transition_constants.h"
#include "tests/gpu/support/recording_mesh.h"

namespace zt::test {

// Not at the origin and not square, so that a slip between x and y or a lost offset shows.
constexpr Rect shapeRect{10, 20, 250, 170};

inline ShapeFrame frameOf(const Rect& r) {
    return ShapeFrame{static_cast<float>(r.top), static_cast<float>(r.height()), static_cast<float>(r.left),
                      static_cast<float>(r.width())};
}

// Keeps every triangle a shape generates, as the shape gave it.
struct CollectedTriangles {
    std::vector<TriangleVertices> triangles;

    static void collect(void* object, const TriangleVertices& vertices) {
        static_cast<CollectedTriangles*>(object)->triangles.push_back(vertices);
    }
    TriangleSink sink() { return TriangleSink{&CollectedTriangles::collect, this}; }
};

// The triangles a shape gave, all at shade 0 (drawn solid), covering the area.
inline void expectSolidCover(const std::vector<TriangleVertices>& triangles, double area) {
    double covered = 0;
    for (const TriangleVertices& t : triangles) {
        covered += triangleArea(t);
        for (const Vec3& v : t) EXPECT_EQ(v.z, 0.0f);
    }
    EXPECT_NEAR(covered, area, area * 1e-6);
}

// The fractions the covering tests step through.
inline std::vector<float> fractionSteps() {
    std::vector<float> steps;
    for (int i = 0; i <= 40; ++i) steps.push_back(static_cast<float>(i) / 40);
    return steps;
}

// Every third value within 0..255.
inline void expectLevelsWithinFull(const std::vector<TriangleVertices>& triangles) {
    for (const TriangleVertices& t : triangles)
        for (const Vec3& v : t) {
            EXPECT_GE(v.z, 0);
            EXPECT_LE(v.z, transitionFullLevel);
        }
}

// Over a table of fractions (run backwards when reversed), what a reveal covers of the
// rectangle, cut to it by the mesh: nothing at the start, the whole rectangle solid at the end,
// never less than before in between, at alpha levels within 0..255.
inline void expectGrowingReveal(Transition& effect, const Rect& rect, bool reversed) {
    const double whole = static_cast<double>(rect.width()) * rect.height();
    auto mesh = quarteredMesh(rect);
    double previous = 0;
    for (const float fraction : fractionSteps()) {
        SCOPED_TRACE(testing::Message() << "fraction " << fraction);
        drawAt(effect, *mesh, reversed ? 1 - fraction : fraction);
        const double covered = coveredArea(*mesh);
        if (fraction == 0) {
            EXPECT_EQ(covered, 0);
        }
        EXPECT_GE(covered, previous - whole * 1e-6);
        EXPECT_LE(covered, whole * (1 + 1e-6));
        expectLevelsWithinFull(drawnTriangles(*mesh));
        previous = covered;
    }
    EXPECT_NEAR(previous, whole, whole * 1e-5);
    EXPECT_NEAR(drawnAreas(*mesh).opaque, whole, whole * 1e-5);
}

// The effect laid out over shapeRect, drawn at the fraction there and then into a placement twice
// the size somewhere else: every vertex keeps its offset from the fixed point (fractions),
// doubled, and its level.
inline void expectFixedPointUnderDoublePlacement(Transition& effect, Vec2 fixedPoint, float fraction) {
    const Rect placement{-30, 5, 450, 305};
    auto mesh = wholeMesh();
    effect.placementRect = shapeRect;
    drawAt(effect, *mesh, fraction);
    const std::vector<TriangleVertices> atRect = drawnTriangles(*mesh);
    effect.placementRect = placement;
    drawAt(effect, *mesh, fraction);
    const std::vector<TriangleVertices> placed = drawnTriangles(*mesh);
    ASSERT_EQ(placed.size(), atRect.size());
    ASSERT_FALSE(placed.empty());
    const Vec2 from = pointAtFractions(shapeRect, fixedPoint);
    const Vec2 to = pointAtFractions(placement, fixedPoint);
    for (size_t i = 0; i < placed.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(placed[i][k].x, to.x + 2 * (atRect[i][k].x - from.x), 1e-3);
            EXPECT_NEAR(placed[i][k].y, to.y + 2 * (atRect[i][k].y - from.y), 1e-3);
            EXPECT_EQ(placed[i][k].z, atRect[i][k].z);
        }
}

} // namespace zt::test
