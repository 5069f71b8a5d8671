/*
 * Draws quads through the context's shared vertex batch: plain coloured, textured, textured at the
 * texture's own opacity, or with edges that fade out over about a pixel on the screen. Each draw
 * begins the batch, adds its triangles and flushes it, so nothing waits for the next draw. A
 * feathered quad takes two steps: layoutFeatheredQuad fills a grid of four by four points,
 * numbered row by row with the quad's own corners at 5, 6, 9 and 10, and drawFeatheredQuad then
 * draws cells of that grid for the edges the layout returned.
 */
#include <array>
#include <bit>
#include <string>

#include "drawing/geometry/affine_basis.h"
#include "foundation/core/assert.h"
#include "gpu/context/camera.h"
#include "gpu/context/feathered_quad_layout.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/context/render_context.h"
#include "gpu/context/vertex_batch.h"
#include "gpu/resources/batch_vertex.h"

namespace zt {

namespace {

// The point lies in the basis's own plane, at depth 0 there. eyeOffset shifts the position alone;
// callers that reuse the rectangle as texture coordinates leave those unshifted.
Vec3 quadCorner(const AffineBasis3& basis, Vec2 eyeOffset, float x, float y) {
    return basis3PointAt(basis, {x - eyeOffset.x, y - eyeOffset.y, 0});
}

// A cell of the feathered grid, drawn as triangles (a, b, d) and (d, b, c).
struct FeatherCell {
    // Point numbers in order round the cell, so that both triangles share the diagonal from b to d
    // and wind the same way.
    uint8_t a, b, c, d;
};

// Gives (9, 5, 10) and (10, 5, 6), the same split as in drawTexturedQuad.
constexpr FeatherCell innerCell{9, 5, 6, 10};

// One feathered edge: its strip first, then the inner cell turned to start at the strip.
struct SingleEdgeCells {
    uint8_t edge;
    FeatherCell strip;
    FeatherCell inner;
};
// Turning the inner cell also changes its diagonal. For the top edge the strip ends with (5, 2, 6)
// and the inner cell starts with (5, 6, 9), so the two meet along 5 to 6 and the quad is cut from
// 6 to 9 instead of from 5 to 10.
constexpr SingleEdgeCells singleEdgeCells[] = {
    {featherLeft, {8, 4, 5, 9}, {9, 5, 6, 10}},
    {featherTop, {1, 2, 6, 5}, {5, 6, 10, 9}},
    {featherRight, {7, 11, 10, 6}, {6, 10, 9, 5}},
    {featherBottom, {14, 13, 9, 10}, {10, 9, 5, 6}},
};

// Two or more feathered edges, in drawing order: a cell is drawn when all its edges are
// feathered (none for the inner cell).
struct ManyEdgeCell {
    uint8_t edges;
    FeatherCell cell;
};
// A corner cell needs both of its edges, since without one of them it has no width. Left and top
// together draw the corner, top, left and inner cells; left and right draw left, inner, right.
constexpr ManyEdgeCell manyEdgeCells[] = {
    {featherLeft | featherTop, {4, 0, 1, 5}},
    {featherTop, {5, 1, 2, 6}},
    {featherRight | featherTop, {6, 2, 3, 7}},
    {featherLeft, {8, 4, 5, 9}},
    {0, innerCell},
    {featherRight, {10, 6, 7, 11}},
    {featherLeft | featherBottom, {12, 8, 9, 13}},
    {featherBottom, {13, 9, 10, 14}},
    {featherRight | featherBottom, {14, 10, 11, 15}},
};

// The quad's own corners, which keep their alpha; the other points form the faded rim.
bool isInnerPoint(int32_t i) {
    return i == 5 || i == 6 || i == 9 || i == 10;
}

} // namespace

// p0 and p3 are opposite corners, as the triangles share the edge from p1 to p2. vertexAlpha is
// not set here, so the draws that turn it on must turn it off again.
void RenderContext::fillQuad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, Color c0, Color c1,
                             Color c2, Color c3) {
    batch_->begin({}, 0);
    batch_->addTriangle(p0, p1, p2, {}, {}, {}, c0, c1, c2, 0);
    batch_->addTriangle(p1, p3, p2, {}, {}, {}, c1, c3, c2, 0);
    batch_->flush();
}

// Positions come from rects[0], which is therefore needed even with count 0; texture i takes its
// coordinates from rects[i], so textures of different sizes can cover the same quad. The colours
// belong to bottom left, top left, bottom right and top right, in that order, which is not the
// order of drawFeatheredQuad.
void RenderContext::drawTexturedQuad(std::span<GpuTexture* const> textures, int32_t count, const AffineBasis3& basis,
                                     Vec2 eyeOffset, std::span<const RectF> rects, Color c0, Color c1, Color c2,
                                     Color c3) {
    ZT_ASSERT(!rects.empty() && rects.size() >= static_cast<std::size_t>(count) && count >= 0 &&
                  count <= batchVertexCoordinateSets,
              "textured quad with " + std::to_string(count) + " textures and " + std::to_string(rects.size()) +
                  " rectangles");
    const RectF& r = rects[0];
    const Vec3 bottomLeft = quadCorner(basis, eyeOffset, r.left, r.bottom);
    const Vec3 topLeft = quadCorner(basis, eyeOffset, r.left, r.top);
    const Vec3 bottomRight = quadCorner(basis, eyeOffset, r.right, r.bottom);
    const Vec3 topRight = quadCorner(basis, eyeOffset, r.right, r.top);
    std::array<Vec2, batchVertexCoordinateSets> uvBottomLeft, uvTopLeft, uvBottomRight, uvTopRight;
    for (int32_t i = 0; i < count; ++i) {
        const RectF& own = rects[static_cast<std::size_t>(i)];
        uvBottomLeft[i] = {own.left, own.bottom};
        uvTopLeft[i] = {own.left, own.top};
        uvBottomRight[i] = {own.right, own.bottom};
        uvTopRight[i] = {own.right, own.top};
    }
    // Entries from count on were not filled in the loop above, so the span stops before them.
    const auto used = [count](const std::array<Vec2, batchVertexCoordinateSets>& uv) {
        return std::span<const Vec2>(uv.data(), static_cast<std::size_t>(count));
    };
    batch_->begin(textures, count);
    batch_->vertexAlpha = true;
    batch_->addTriangle(bottomLeft, topLeft, bottomRight, used(uvBottomLeft), used(uvTopLeft), used(uvBottomRight), c0,
                        c1, c2, count);
    batch_->addTriangle(bottomRight, topLeft, topRight, used(uvBottomRight), used(uvTopLeft), used(uvTopRight), c2, c1,
                        c3, count);
    batch_->flush();
    batch_->vertexAlpha = false;
}

void RenderContext::drawOpacityQuad(GpuTexture* texture, const AffineBasis3& basis, Vec2 eyeOffset, const RectF& rect) {
    ZT_ASSERT(texture, "opacity quad without texture");
    // At opacity 128 a premultiplied texture is drawn with 128 in all four channels, another one
    // with white and alpha 128. At 0 the batch is not touched.
    const uint8_t o = texture->opacity;
    if (o == 0) return;
    // The premultiplied blend adds the texture's colour unscaled: the vertex colour scales it.
    const Color colour = texture->premultiplied() ? makeColor(o, o, o, o) : makeColor(255, 255, 255, o);
    GpuTexture* const one[] = {texture};
    drawTexturedQuad(one, 1, basis, eyeOffset, {&rect, 1}, colour, colour, colour, colour);
}

// Finds each edge's outward direction from the projected corners, then moves copies of the corners
// that way in the scene. Draw with the returned edges, not the ones passed in: they become 0 when
// the quad is seen too flat.
uint8_t RenderContext::layoutFeatheredQuad(FeatheredQuadLayout& layout, const AffineBasis3& basis, Vec2 eyeOffset,
                                           const Vec3& eye, const RectF& rect, uint8_t edges) const {
    Vec3* p = layout.points;
    p[5] = quadCorner(basis, eyeOffset, rect.left, rect.top);
    p[6] = quadCorner(basis, eyeOffset, rect.right, rect.top);
    p[9] = quadCorner(basis, eyeOffset, rect.left, rect.bottom);
    p[10] = quadCorner(basis, eyeOffset, rect.right, rect.bottom);

    const Vec2 s5 = projectPoint(p[5], eye, cameraTangent), s6 = projectPoint(p[6], eye, cameraTangent);
    const Vec2 s9 = projectPoint(p[9], eye, cameraTangent), s10 = projectPoint(p[10], eye, cameraTangent);
    // The four differences run end to end round the quad, which is why a single choice of
    // perpendicular serves them all.
    const Vec2 left = deltaVec2(s5, s9), top = deltaVec2(s6, s5), right = deltaVec2(s10, s6),
               bottom = deltaVec2(s9, s10);
    // A quad seen nearly edge-on has no outside to fade into.
    if (edgesTooClose(left, top) || edgesTooClose(right, top) || edgesTooClose(left, bottom) ||
        edgesTooClose(right, bottom))
        edges = 0;

    // The edges run round the quad one way on the screen when it is seen from the side its
    // normal points away to, the other way from behind; the outward normal turns with them.
    // One pixel on the screen, whatever the zoom: the normal is in scene units per pixel.
    const bool away = isFacingAway(basis, eye);
    // An edge that is not feathered gets a zero move, so its outer points fall on the quad's
    // corners and its strip has no area.
    const auto outward = [&](Vec2 edge, uint8_t bit, double unitsPerPixel) -> Vec2 {
        if (!(edges & bit)) return {};
        const Vec2 normal = normalizeVec2MaxNorm(away ? perpendicularVec2Reverse(edge) : perpendicularVec2(edge));
        return scaleVec2(normal, static_cast<float>(unitsPerPixel));
    };
    const Vec2 leftNormal = outward(left, featherLeft, unitsPerPixelX_);
    const Vec2 topNormal = outward(top, featherTop, unitsPerPixelY_);
    const Vec2 rightNormal = outward(right, featherRight, unitsPerPixelX_);
    const Vec2 bottomNormal = outward(bottom, featherBottom, unitsPerPixelY_);
    // A move scaled like this projects to the same screen distance at the corner's depth.
    const auto moved = [&](const Vec3& corner, Vec2 normal) {
        // Perspective shrinks a move as the corner lies farther from the eye, so the scale grows
        // with that distance. At z 0 it is exactly featherDepthNumerator. eye.z must not be 0.
        const double scale = featherDepthNumerator - corner.z * cameraTangent / eye.z;
        return addVec3(corner, vec3FromVec2(scaleVec2(normal, static_cast<float>(scale)), 0));
    };
    p[1] = moved(p[5], topNormal);
    p[4] = moved(p[5], leftNormal);
    p[2] = moved(p[6], topNormal);
    p[7] = moved(p[6], rightNormal);
    p[8] = moved(p[9], leftNormal);
    p[13] = moved(p[9], bottomNormal);
    p[11] = moved(p[10], rightNormal);
    p[14] = moved(p[10], bottomNormal);
    // An outer corner adds both edge moves. With only the left edge feathered, p[1] equals p[5]
    // and p[0] falls on p[4].
    p[0] = sumVec3(p[5], deltaVec3(p[5], p[1]), deltaVec3(p[5], p[4]));
    p[3] = sumVec3(p[6], deltaVec3(p[6], p[2]), deltaVec3(p[6], p[7]));
    p[12] = sumVec3(p[9], deltaVec3(p[9], p[8]), deltaVec3(p[9], p[13]));
    p[15] = sumVec3(p[10], deltaVec3(p[10], p[11]), deltaVec3(p[10], p[14]));

    Vec2* uv = layout.coordinates;
    // Outer points repeat their inner corner's coordinates, so a strip stretches the picture's
    // border rather than sampling outside the rectangle.
    uv[0] = uv[1] = uv[4] = uv[5] = {rect.left, rect.top};
    uv[2] = uv[3] = uv[7] = uv[6] = {rect.right, rect.top};
    uv[8] = uv[12] = uv[13] = uv[9] = {rect.left, rect.bottom};
    uv[11] = uv[14] = uv[15] = uv[10] = {rect.right, rect.bottom};
    return edges;
}

// The fade comes from interpolating between inner points with full colour and rim points with the
// same colour but no alpha. The colours belong to top left, top right, bottom left and bottom
// right. The layout's coordinates are those of texture 0.
void RenderContext::drawFeatheredQuad(std::span<GpuTexture* const> textures, int32_t count,
                                      const FeatheredQuadLayout& layout, Color c0, Color c1, Color c2, Color c3,
                                      uint8_t edges) {
    ZT_ASSERT(count == 0 || count == 1 || count == 3, "feathered quad with " + std::to_string(count) + " textures");
    // Per point: its coordinates for texture 0 and the scaled ones for textures 1 and 2.
    std::array<std::array<Vec2, 3>, featheredQuadPoints> uv;
    std::array<Color, featheredQuadPoints> colours;
    const Color quadrants[2][2] = {{c0, c1}, {c2, c3}};
    for (int32_t i = 0; i < featheredQuadPoints; ++i) {
        const Vec2 own = layout.coordinates[i];
        const Vec2 scaled = scaleVec2(own, chromaCoordinateScale);
        uv[i] = {own, scaled, scaled};
        // Upper or lower half picks the row, left or right half the column: point 6 gives [0][1],
        // so c1, and point 9 gives [1][0], so c2.
        const Color colour = quadrants[i / 8][i % 4 / 2];
        colours[i] = isInnerPoint(i) ? colour : colorWithoutAlpha(colour);
    }
    const auto coordinates = [&](uint8_t i) {
        return std::span<const Vec2>(uv[i].data(), static_cast<std::size_t>(count));
    };
    const auto draw = [&](const FeatherCell& cell) {
        const Vec3* p = layout.points;
        batch_->addTriangle(p[cell.a], p[cell.b], p[cell.d], coordinates(cell.a), coordinates(cell.b),
                            coordinates(cell.d), colours[cell.a], colours[cell.b], colours[cell.d], count);
        batch_->addTriangle(p[cell.d], p[cell.b], p[cell.c], coordinates(cell.d), coordinates(cell.b),
                            coordinates(cell.c), colours[cell.d], colours[cell.b], colours[cell.c], count);
    };

    batch_->begin(textures, count);
    batch_->vertexAlpha = true;
    // A stray bit would be counted below and then match no entry of singleEdgeCells, leaving the
    // quad undrawn.
    edges &= featherAllEdges;
    const int feathered = std::popcount(edges);
    if (feathered == 0) {
        draw(innerCell);
    } else if (feathered == 1) {
        for (const SingleEdgeCells& one : singleEdgeCells) {
            if (one.edge != edges) continue;
            draw(one.strip);
            draw(one.inner);
        }
    } else {
        // The inner cell asks for no edge and so passes every time. With all four edges set, nine
        // cells or 18 triangles are drawn.
        for (const ManyEdgeCell& many : manyEdgeCells)
            if ((edges & many.edges) == many.edges) draw(many.cell);
    }
    batch_->flush();
    batch_->vertexAlpha = false;
}

} // namespace zt
