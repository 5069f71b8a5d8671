/*
 * Turns a transition's progress into alpha triangles for the shapes derived from it. setGeometry
 * has to run before render, since it fixes the origin and the reach that the front is computed
 * from. render then cuts the range behind the front into bands, the shape's emitBand turns each
 * into triangles through the helpers here, and emitTriangle maps them to the placement rectangle
 * and hands them to the polygon layer, which is bound only while render runs.
 */
#include "gpu/transitions/wipes/wipe_transition.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/assert.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/mesh/grid_polygon_layer.h"
#include "gpu/transitions/placement_map.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

namespace {

constexpr float easeOf(float x) {
    const float fromEnd = transitionFullLevel - x;
    // The upper branch is measured back from the full level, so 255 gives exactly 255 whatever the
    // factor.
    return x < wipeEaseThreshold ? wipeEaseFactor * x * x : transitionFullLevel - wipeEaseFactor * fromEnd * fromEnd;
}

// Made by the compiler, so nothing runs at start-up.
constexpr std::array<Vec2, wipeEaseSampleCount> easeSamples = [] {
    std::array<Vec2, wipeEaseSampleCount> samples{};
    for (int32_t i = 0; i < wipeEaseSampleCount; ++i) {
        // Multiplying before dividing keeps the last sample exact: 14 x 255 / 14 is 255.
        const float x = static_cast<float>(i) * transitionFullLevel / static_cast<float>(wipeEaseSampleCount - 1);
        samples[i] = Vec2{x, easeOf(x)};
    }
    return samples;
}();

static_assert(easeOf(0) == 0 && easeOf(transitionFullLevel) == transitionFullLevel,
              "the ease must run from 0 at 0 to 255 at 255");

} // namespace

float wipeEase(float x) {
    return easeOf(x);
}

const std::array<Vec2, wipeEaseSampleCount>& wipeEaseSamples() {
    return easeSamples;
}

Vec3 polarPoint(Vec2 centre, float radius, double angle, float level) {
    return Vec3{static_cast<float>(centre.x + radius * std::cos(angle)),
                static_cast<float>(centre.y + radius * std::sin(angle)), level};
}

WipeTransition::WipeTransition(float xFraction, float yFraction)
    : originFraction_{xFraction, yFraction} {}

void WipeTransition::setGeometry(const Rect& rect, float duration, float featherWidth) {
    Transition::setGeometry(rect, duration, featherWidth);
    // The origin must be set before computeReach, because the shapes measure from it through
    // gapToRect and farthestEdges.
    origin_ = pointAtFractions(rect, originFraction_);
    reach_ = 0;
    // The reset above keeps an earlier rectangle's reach from surviving an empty one, and the
    // check spares shapes a division by a zero height.
    if (!rect.isEmpty()) computeReach();
}

void WipeTransition::render(GridMesh& mesh) {
    GridPolygonLayer* layer = mesh.polygonLayer();
    emit_ = layer;
    layer->begin(true, false);
    if (!rect().isEmpty()) {
        float front = static_cast<float>(reach_ * fraction());
        // With a reach of 220 and a fraction of 0.25 an opening front stands at 55, a closing one
        // at 165.
        if (drawsOldPicture) front = reach_ - front;
        emitFeatheredRange(front - featherWidth(), front);
    }
    layer->end();
    emit_ = nullptr;
}

void WipeTransition::emitFeatheredRange(float inner, float outer) {
    if (outer <= 0) return;
    if (inner > 0) emitBand(0, inner, transitionFullLevel, transitionFullLevel, wipeCoreBandIndex);
    // A feather that starts before distance 0 is cut there, at the ease's level for that place.
    float from = inner;
    float eased = 0;
    if (inner < 0) {
        from = 0;
        // For inner -51 and outer 51, distance 0 lies halfway through the feather, so the ease is
        // taken at 127.5. The divisor is positive because outer is above 0 here.
        eased = wipeEase(-inner * transitionFullLevel / (outer - inner));
    }
    // In double precision the last sample lands exactly on outer.
    const double span = static_cast<double>(outer) - inner;
    int32_t emitted = 0;
    for (int32_t i = 1; i < wipeEaseSampleCount; ++i) {
        const Vec2 sample = easeSamples[i];
        const auto x = static_cast<float>(inner + span * sample.x / transitionFullLevel);
        // A sample too close to the last emitted edge is skipped without moving from or eased, so
        // the next band bridges it. The final sample closes regardless of width, which brings the
        // feather down to level 0 at outer.
        const bool closes = i == wipeEaseSampleCount - 1 || x - from > wipeMinBandWidth;
        if (!closes || !(x > 0) || !(from < reach_)) continue;
        // Emitted bands are numbered, not samples: the circle alternates its ring offset by the
        // index's parity, and a skipped number would break the interlocking.
        emitBand(from, x, transitionFullLevel - eased, transitionFullLevel - sample.y, emitted++);
        from = x;
        eased = sample.y;
    }
}

void WipeTransition::emitTriangle(const TriangleVertices& vertices) {
    ZT_ASSERT(emit_, "wipe drawn outside render");
    emit_->drawAlphaTriangle(PlacementMap(rect(), placementRect, originFraction_).map(vertices));
}

void WipeTransition::emitQuad(float x0, float y0, float x1, float y1, float levelTopLeft, float levelTopRight,
                              float levelBottomRight, float levelBottomLeft) {
    const Vec3 topLeft{x0, y0, levelTopLeft};
    const Vec3 topRight{x1, y0, levelTopRight};
    const Vec3 bottomRight{x1, y1, levelBottomRight};
    const Vec3 bottomLeft{x0, y1, levelBottomLeft};
    emitTriangle({topLeft, topRight, bottomLeft});
    emitTriangle({topRight, bottomRight, bottomLeft});
}

void WipeTransition::emitQuadPoints(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    emitTriangle({p0, p1, p3});
    emitTriangle({p1, p2, p3});
}

void WipeTransition::emitCornerRing(const std::array<Vec2, 4>& corners, float inner, float outer, float levelFrom,
                                    float levelTo) {
    const auto at = [&](Vec2 direction, float scale, float level) {
        return Vec3{origin_.x + direction.x * scale, origin_.y + direction.y * scale, level};
    };
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec2 a = corners[i];
        const Vec2 b = corners[(i + 1) % corners.size()];
        // When inner is 0 both inner points fall on the origin, so the quad's first triangle has
        // no area and the second covers the whole wedge.
        emitQuadPoints(at(a, inner, levelFrom), at(a, outer, levelTo), at(b, outer, levelTo), at(b, inner, levelFrom));
    }
}

Vec2 WipeTransition::gapToRect() const {
    const Rect& r = rect();
    const auto gap = [](float v, int32_t low, int32_t high) {
        // At most one difference is positive: for a span of 100 to 300, 40 gives 60, 200 gives 0
        // and 340 gives 40.
        return std::max({static_cast<float>(low) - v, 0.0f, v - static_cast<float>(high)});
    };
    return Vec2{gap(origin_.x, r.left, r.right), gap(origin_.y, r.top, r.bottom)};
}

Vec2 WipeTransition::farthestEdges() const {
    const Rect& r = rect();
    const auto farther = [](float v, int32_t low, int32_t high) {
        // This holds for an origin outside the span too: for 100 to 300, 40 gives 260.
        return std::max(std::fabs(v - static_cast<float>(low)), std::fabs(v - static_cast<float>(high)));
    };
    return Vec2{farther(origin_.x, r.left, r.right), farther(origin_.y, r.top, r.bottom)};
}

} // namespace zt
