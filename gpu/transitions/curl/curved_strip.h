#pragma once
// CurvedStrip: a sheet of paper rolled up from one edge or corner, in flat sheet coordinates. The
// curl moves along its direction; behind the curl line (towards the start edge) the sheet lies
// flat, ahead of it the sheet wraps round a roll of the curl radius whose axis lies over the curl
// line, and past the wrap point it leaves the roll along the tangent. The strip cuts the sheet
// into bands across the direction, gives every band vertex a brightness from its angle round the
// roll, tells which bands show their back (past the fold line, a quarter turn round the roll) and
// maps a flat point to its rolled position.
//
// Rolled positions are (x, y, depth); depth grows away from the viewer, so the lifted sheet has
// negative depth and the flat sheet depth 0.
#include <cstdint>
#include <functional>
#include <span>

#include "drawing/geometry/vectors.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

// Orientations of a strip: the curl moves right, left, up or down along an axis, or down-right,
// up-right, down-left or up-left along a diagonal.
constexpr int32_t stripRight = 1;
constexpr int32_t stripLeft = 2;
constexpr int32_t stripUp = 3;
constexpr int32_t stripDown = 4;
constexpr int32_t stripDownRight = 5;
constexpr int32_t stripUpRight = 6;
constexpr int32_t stripDownLeft = 7;
constexpr int32_t stripUpLeft = 8;

// Receives each band as two triangles of (x, y, brightness) vertices in sheet coordinates, all
// wound the same way in the flat sheet (positive shoelace sum with y downward).
using StripSink = std::function<void(const Vec3& a, const Vec3& b, const Vec3& c, bool backFace)>;

class CurvedStrip : public RefCountedObject {
public:
    // The sheet's rectangle, the orientation (1..8, asserted), and the strip option with its
    // parameter: with the option the sheet is stiff and leaves the roll along the tangent through
    // a lift point parameter radii above the roll's top (0 or less: it hugs the roll as without).
    CurvedStrip(float left, float top, float right, float bottom, int32_t orientation, bool option, float parameter);

    // The roll's radius in pixels, above 0.
    void setRadius(float radius);
    // Stores the position and sends every band of the sheet to the sink, from the start edge to
    // the end edge.
    void render(float position);
    // The positions of a full run: the first rolls the whole sheet off beyond its start edge, the
    // second lays it flat.
    void range(float& start, float& end) const;
    // Visits every cell once, from the side where the curl starts: columns ascending when the
    // direction's x is 0 or positive, else descending, and within a column the rows likewise by y.
    void forEachCell(const std::function<void(int32_t column, int32_t row)>& visit, int32_t columns,
                     int32_t rows) const;
    // The rolled (x, y, depth) of a flat (x, y, brightness) vertex at the current position.
    Vec3 transform(const Vec3& flat) const { return (this->*transform_)(flat); }

    // The angle round the roll at which the sheet leaves it: the maximum angle, or the stiff
    // sheet's tangent angle when that is smaller.
    double wrapAngle() const;
    // How far ahead of the curl line (along the direction, in pixels) a flat point lies; negative
    // behind it.
    double distanceAhead(float x, float y) const;
    // |cos t| x (fullLevel - darkLevel) + darkLevel, t the angle round the roll of a point the
    // distance ahead of the curl line, held to 0..maxAngle.
    float brightnessAt(double distanceAhead) const;

    int32_t orientation() const { return orientation_; }
    bool isDiagonal() const { return orientation_ > stripDown; }
    Vec2 directionVector() const { return direction_; }
    float position() const { return position_; }
    Vec2 startPoint() const { return startPoint_; }
    Vec2 endPoint() const { return endPoint_; }
    Vec2 size() const { return size_; }
    float radius() const { return radius_; }
    bool option() const { return option_; }
    float parameter() const { return parameter_; }

    // The largest angle round the roll; render replaces one above curlAngleLimit by
    // curlFixedMaxAngle.
    float maxAngle;
    // The brightness of a flat band and of a band at a right angle to the page.
    float fullLevel;
    float darkLevel;
    // Band width in pixels inside the roll, above 0.
    int32_t curlStep;
    StripSink sink;

private:
    using Transform = Vec3 (CurvedStrip::*)(const Vec3&) const;

    // The four transforms: along an axis or a diagonal, the sheet hugging the roll or stiff.
    Vec3 rollAlongAxis(const Vec3& flat) const;
    Vec3 rollStiffAlongAxis(const Vec3& flat) const;
    Vec3 rollAlongDiagonal(const Vec3& flat) const;
    Vec3 rollStiffAlongDiagonal(const Vec3& flat) const;
    Vec3 movedAlongAxis(const Vec3& flat, double wrap) const;
    Vec3 movedAlongDiagonal(const Vec3& flat, double wrap) const;

    void generateAlongAxis();
    void generateAlongDiagonal();
    // Walks the sheet from 0 to length in walk units (scale pixels along the direction each),
    // cutting bands at the curl line, the fold line, the wrap point, the extra cuts and the end,
    // and hands each band's two ends (in walk units) to the band procedure.
    using BandProcedure = std::function<void(double from, double to, bool backFace)>;
    void walk(double length, double curlLine, double scale, float flatWidth, std::span<const double> extraCuts,
              const BandProcedure& band) const;
    // Sends the band between the lines (a0, b0) and (a1, b1) as two triangles.
    void emitBand(const Vec3& a0, const Vec3& b0, const Vec3& a1, const Vec3& b1, bool backFace) const;
    // The diagonal's curl line in x' + y' measured from the start corner.
    double diagonalCurlLine() const;
    float limitedMaxAngle() const;

    int32_t orientation_;
    Vec2 direction_;
    float position_ = 0;
    Vec2 startPoint_;
    Vec2 size_;
    Vec2 endPoint_;
    // The diagonal's cuts in x' + y' from the start corner: the two side corners and the far one.
    double diagonalCorners_[3] = {};
    // The direction's component along the axis in use (axis orientations).
    float axisSign_ = 0;
    float radius_ = 1;
    bool option_;
    float parameter_;
    // Each band's ends are exchanged so that every triangle winds the same way in the sheet.
    bool swapEnds_ = false;
    Transform transform_;
};

} // namespace zt
