#pragma once
// TriangleShape: the geometry of a 3D shape effect, kept apart from the transition that draws it.
// For a parameter t a shape generates triangles (x, y, shade) and hands each to its sink; shade
// runs from 0 (the picture drawn solid) to 255 (not drawn). The transition installs its sink
// right after making the shape and turns the shades into the polygon layer's alpha levels.
#include "foundation/core/ref_counted_object.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

// A procedure and the object it is called for.
struct TriangleSink {
    void (*procedure)(void* object, const TriangleVertices& vertices) = nullptr;
    void* object = nullptr;
};

// The rectangle a shape is laid out in, in the layer's pixels.
struct ShapeFrame {
    float top = 0;
    float height = 0;
    float left = 0;
    float width = 0;

    float right() const { return left + width; }
    float bottom() const { return top + height; }
};

// An axis-aligned rectangle of a shape, as its left, top, right and bottom.
struct ShapeBox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

class TriangleShape : public RefCountedObject {
public:
    void setSink(const TriangleSink& sink) { sink_ = sink; }
    // Generates the triangles for the parameter through the sink.
    virtual void render(float t) = 0;

    const ShapeFrame& frame() const { return frame_; }

protected:
    explicit TriangleShape(const ShapeFrame& frame)
        : frame_(frame) {}

    // Asserts an installed sink.
    void emitTriangle(const Vec3& a, const Vec3& b, const Vec3& c) const;
    // The convex quad p0..p3, given in order round its edge, as (p0, p1, p3) and (p1, p2, p3).
    void emitQuad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) const;
    // The box at one shade; nothing when it has no area.
    void emitBox(const ShapeBox& box, float shade) const;
    // The box scaled about its centre by (sx, sy), at one shade.
    void emitScaledBox(const ShapeBox& box, float sx, float sy, float shade) const;
    // A leaf of the picture hinged on the vertical line at hingeX over the frame's height, a turn
    // p (0..1) into view, as a leaf turning in from behind the picture is seen: its free edge on
    // the way to closedX, reached exactly at p = 1 (so that leaves closing on one line meet without
    // a seam), shortened towards vanishY to freeScale of its height, shaded as the turn. Nothing
    // before the turn starts.
    void emitTurningLeaf(float hingeX, float closedX, float p, float vanishY, float freeScale) const;

private:
    ShapeFrame frame_;
    TriangleSink sink_;
};

// A quarter turn in steps of p (0..1, held there): the projected extent sin(p x pi / 2) of a
// face turning into view, its cosine, and its shade 255 x the cosine. All are exact at the ends
// (extent 1 and cosine 0 from p = 1 on), so that a finished turn draws solid.
float turnExtent(float p);
float turnCosine(float p);
float turnShade(float p);

// What the reveals cover of the range: nothing at its start, the whole frame at its end.
struct ShapeRange {
    float start = 0;
    float end = 1;
};
// The ranges the shapes use: a plain run, and a turn in degrees up to lying flat.
constexpr ShapeRange unitShapeRange{0, 1};
constexpr ShapeRange turnShapeRange{0, shapeTurnDegrees};

// A shape that reveals the picture over a parameter range, and the point (fractions of the frame)
// that keeps its fractional place when the geometry is carried into the placement rectangle.
class RevealShape : public TriangleShape {
public:
    ShapeRange range() const { return range_; }
    float fixedPointX() const { return fixedPoint_.x; }
    float fixedPointY() const { return fixedPoint_.y; }
    Vec2 fixedPoint() const { return fixedPoint_; }

protected:
    RevealShape(const ShapeFrame& frame, ShapeRange range, Vec2 fixedPoint)
        : TriangleShape(frame)
        , range_(range)
        , fixedPoint_(fixedPoint) {}

private:
    ShapeRange range_;
    Vec2 fixedPoint_;
};
// (t - start) / length held to 0..1.
float stepProgress(float t, float start, float length);

} // namespace zt
