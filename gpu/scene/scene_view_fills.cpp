// The scene view's fills and the dirty rectangle they and the pictures grow while an effect runs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "drawing/geometry/affine_basis.h"
#include "foundation/core/assert.h"
#include "gpu/context/camera.h"
#include "gpu/context/feathered_quad_layout.h"
#include "gpu/scene/scene_view.h"

namespace zt {

namespace {

// Which colour each corner of a fill takes, per kind: 0 colour 1, 1 their average, 2 colour 2;
// corners top-left, top-right, bottom-right, bottom-left.
constexpr uint8_t fillKindCorners[9][4] = {
    {0, 1, 2, 1}, {1, 0, 1, 2}, {2, 1, 0, 1}, {1, 2, 1, 0}, {2, 2, 0, 0},
    {0, 0, 2, 2}, {2, 0, 0, 2}, {0, 2, 2, 0}, {0, 0, 0, 0},
};

} // namespace

// Call it before an effect draws its item. If no quad follows, the rectangle stays empty and
// drawBlurred skips the blur.
void SceneView::resetDirtyRect() {
    dirty = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
}

// The distance from the eye on the projected plane is scaled to pixels and added to the eye's
// pixel. With the eye at x = 0 on pixel 400 and 2 pixels per unit, a projected x of 50 gives 500.
Vec2 SceneView::projectToPixels(const Vec3& point) const {
    const Vec3 e = context->eye();
    const Vec2 s = projectPoint(point, e, cameraTangent);
    const Vec2 pe = context->eyePixel();
    return {static_cast<float>(pe.x + (s.x - e.x) * context->pixelsPerUnitX()),
            static_cast<float>(pe.y + (s.y - e.y) * context->pixelsPerUnitY())};
}

// Takes the bounds of the four corners, joins them to dirty within the clip, then widens the
// result for corners in front of the page. Fills call it before they draw.
void SceneView::addQuadToDirtyRect(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3) {
    if (!effectBusy) return;
    const Vec3 e = context->eye();
    const Vec3 corners[4] = {c0, c1, c2, c3};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY, lowestZ = INFINITY;
    for (const Vec3& c : corners) {
        lowestZ = std::min<double>(lowestZ, c.z);
        double x, y;
        if (c.z <= e.z) {
            // At or behind the eye the projection turns over: the corner reaches the clip's side.
            x = c.x > e.x ? clip.right : clip.left;
            y = c.y > e.y ? clip.bottom : clip.top;
        } else {
            const Vec2 p = projectToPixels(c);
            x = p.x;
            y = p.y;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // The low sides round down and the high sides up, so partly covered pixels count: 12.7 to 40.2
    // becomes 12 to 41. Clamping comes before the cast because converting an out-of-range double
    // to an integer is undefined.
    const auto low = [](double v) {
        return static_cast<int32_t>(std::clamp<double>(std::trunc(v), INT32_MIN, 0x7FFFFFFF));
    };
    const auto high = [](double v) {
        return static_cast<int32_t>(std::clamp<double>(std::ceil(v), INT32_MIN, 0x7FFFFFFF));
    };
    // The low sides stop at 0 and the high sides at the clip, so later copies stay within the
    // target.
    dirty.left = std::max(0, std::min(dirty.left, low(minX)));
    dirty.top = std::max(0, std::min(dirty.top, low(minY)));
    dirty.right = std::min(clip.right, std::max(dirty.right, high(maxX)));
    dirty.bottom = std::min(clip.bottom, std::max(dirty.bottom, high(maxY)));
    // Corners nearer the eye than the page may be drawn larger than their projection says: the
    // rectangle grows towards the clip by how near the nearest one comes.
    const double a = std::max(std::min(lowestZ, 0.0), static_cast<double>(e.z));
    // No corner in front of the page means no growth; the second test guards the division.
    if (a == 0 || e.z == 0) return;
    // With the eye at z = -1000 and the nearest corner at -250, f is 0.25: a left of 100 becomes
    // 75, and a right of 500 in a clip ending at 900 becomes 600. At f = 1 the whole clip is
    // taken. The growth applies to the joined rectangle, so several near quads add up.
    const double f = a / e.z;
    dirty.left = static_cast<int32_t>(std::lround((1 - f) * dirty.left));
    dirty.top = static_cast<int32_t>(std::lround((1 - f) * dirty.top));
    dirty.right += static_cast<int32_t>(std::lround((clip.right - dirty.right) * f));
    dirty.bottom += static_cast<int32_t>(std::lround((clip.bottom - dirty.bottom) * f));
}

// The anchor is the point of the rectangle, in axis units, that sits on origin: (0.5, 0.5) centres
// a 1 x 1 fill there.
void SceneView::fillRect(const Vec3& origin, Vec2 anchor, const Vec3& axisX, const Vec3& axisY,
                         const FillStyle& style) {
    if (style.opacity <= 0) return;
    // The kind indexes a table of nine rows.
    ZT_ASSERT(style.kind <= 8, "fill of unknown kind " + std::to_string(style.kind));
    const Vec3 c0 = combine3Vec3(origin, axisX, axisY, 1, -anchor.x, -anchor.y);
    const Vec3 ex = scaleVec3(axisX, style.width);
    const Vec3 ey = scaleVec3(axisY, style.height);
    const Vec3 c1 = addVec3(c0, ex);
    const Vec3 c2 = addVec3(c0, ey);
    const Vec3 c3 = sumVec3(c0, ex, ey);
    // The outline order is c0, c1, c3, c2, while the drawing calls below take the corners row by
    // row.
    addQuadToDirtyRect(c0, c1, c3, c2);

    // Opacity goes into both colours before they are averaged, so the middle corners fade with the
    // rest. Kind 0 puts the first colour top left, the second bottom right and the average in the
    // other two corners.
    const Color first = scaleColorAlpha(style.color1, style.opacity);
    const Color second = scaleColorAlpha(style.color2, style.opacity);
    const Color choices[3] = {first, averageColor(first, second), second};
    const uint8_t* corners = fillKindCorners[style.kind];
    // The table runs clockwise but the calls want bottom left before bottom right; mixing up the
    // two orders would twist the gradient.
    const Color topLeft = choices[corners[0]], topRight = choices[corners[1]], bottomRight = choices[corners[2]],
                bottomLeft = choices[corners[3]];

    const uint8_t edges = (style.softLeft ? featherLeft : 0) | (style.softTop ? featherTop : 0) |
                          (style.softRight ? featherRight : 0) | (style.softBottom ? featherBottom : 0);
    if (edges) {
        // Made by the first feathered fill and kept for later ones.
        if (!softEdgeTexture) softEdgeTexture = BitmapTexture::create(context);
        softEdgeTexture->drawSoft(c0, eye, ex, ey, topLeft, topRight, bottomLeft, bottomRight, edges);
    } else {
        context->fillQuad(c0, c1, c2, c3, topLeft, topRight, bottomLeft, bottomRight);
    }
}

// Builds the frame from four fills that do not overlap, so a translucent colour is not painted
// twice at the corners. Both band sizes must be positive, or nothing is drawn.
void SceneView::drawFrame(const Vec3& origin, const Vec3& axisX, const Vec3& axisY, Vec2 anchor, Vec2 band, Vec2 size,
                          Color color, float opacity, uint8_t soft) {
    if (!(band.x > 0 && band.y > 0)) return;
    FillStyle style = defaultFillStyle;
    style.color1 = color;
    style.opacity = opacity;
    const auto fill = [&](Vec2 at, float width, float height, uint8_t left, uint8_t top, uint8_t right,
                          uint8_t bottom) {
        style.width = width;
        style.height = height;
        style.softLeft = left;
        style.softTop = top;
        style.softRight = right;
        style.softBottom = bottom;
        fillRect(origin, at, axisX, axisY, style);
    };
    // A smaller anchor moves a strip right or down. For size 10 x 6, band 1 x 1 and anchor 0, the
    // side strips cover x 0 to 1 and 9 to 10 at full height, the others x 1 to 9. Only outer edges
    // are feathered; the inner ones and the joints stay hard.
    fill(anchor, band.x, size.y, soft, soft, 0, soft);
    fill({anchor.x - size.x + band.x, anchor.y}, band.x, size.y, 0, soft, soft, soft);
    const float across = size.x - 2 * band.x;
    fill({anchor.x - band.x, anchor.y}, across, band.y, 0, soft, 0, 0);
    fill({anchor.x - band.x, anchor.y - size.y + band.y}, across, band.y, 0, 0, 0, soft);
}

void SceneView::fillParallelogram(Vec2 p0, Vec2 p1, Vec2 p2, Color color) {
    FillStyle style = defaultFillStyle;
    // The colour's own alpha makes it transparent once; an opacity of alpha / 255 on top would
    // square it.
    style.color1 = color;
    // Width and height stay 1, so the two edge vectors from p0 span the whole shape.
    fillRect(vec3FromVec2(p0, 0), {}, vec3FromVec2(deltaVec2(p0, p1), 0), vec3FromVec2(deltaVec2(p0, p2), 0), style);
}

// The scene rectangle is relative to the viewport, hence the offset. The top and bottom bars take
// the full width and the side bars only the height between. A bar comes out empty, and is skipped,
// where the scene reaches past the outer rectangle on that side.
void SceneView::fillOutside(uint8_t red, uint8_t green, uint8_t blue) {
    const Color colour = makeColor(red, green, blue, 255);
    ViewportSpec spec;
    context->viewportSpec(spec);
    const Rect& v = spec.viewport;
    // One pixel larger on every side than the viewport, so a scene that fills the viewport exactly
    // still gets one-pixel bars around it.
    const Rect outer{v.left - 1, v.top - 1, v.right + 1, v.bottom + 1};
    const Rect inner = offsetRect(roundedSceneRect(), v.left, v.top);
    const Rect bars[4] = {{outer.left, outer.top, outer.right, inner.top},
                          {outer.left, inner.top, inner.left, inner.bottom},
                          {inner.right, inner.top, outer.right, inner.bottom},
                          {outer.left, inner.bottom, outer.right, outer.bottom}};
    for (const Rect& bar : bars)
        if (!bar.isEmpty()) clearRect(colour, bar);
}

} // namespace zt
