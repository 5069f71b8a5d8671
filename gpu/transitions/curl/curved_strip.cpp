#include "gpu/transitions/curl/curved_strip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "foundation/core/assert.h"
#include "gpu/transitions/transition_constants.h"

// The geometry of the roll, in the plane of the curl direction and the viewing axis. Let a be the
// distance ahead of the curl line and z the depth (negative towards the viewer). The roll of radius
// r touches the page along the curl line, its axis at (0, -r). A flat point d ahead of the curl
// line is wrapped round the roll without stretching, so it lies at the angle t = d / r from the
// touching line:
//     (a, z) = (r sin t, -r (1 - cos t)),    1 - cos t = 2 sin^2(t / 2) keeping small angles exact.
// Its normal has turned by t, so from t = pi / 2 on (the fold line, d = r pi / 2) the sheet shows
// its back. Past the wrap angle w (d > r w) the sheet leaves the roll along the tangent there,
// whose direction is (cos w, -sin w):
//     (a, z) = (r sin w + (d - r w) cos w, -r (1 - cos w) - (d - r w) sin w).
// Lengths along the sheet are kept, so the bands stay joined and the picture is not stretched.
// Behind the curl line (d <= 0) the point stays where it is at depth 0. The rolled point is the
// flat one moved by (a - d) along the direction, at depth z.
//
// The wrap angle. The hugging sheet follows the roll up to the maximum angle. The stiff sheet (the
// strip option) leaves it along the tangent through the lift point Q = (0, -(2 + q) r), q radii
// (the strip parameter) above the roll's top. The tangent at T(w) = C + r n(w), with the axis
// C = (0, -r) and the normal n(w) = (sin w, cos w), passes through Q when (Q - C) . n(w) = r, that
// is -(1 + q) cos w = 1. With u = tan(w / 2) and cos w = (1 - u^2) / (1 + u^2) this is the
// quadratic q u^2 - (2 + q) = 0, whose roots are +-sqrt((2 + q) / q). The negative one is the
// mirror tangent on the roll's near side; the admissible root gives w = 2 atan u, between a quarter
// turn (q large: the sheet stands up) and half a turn (q near 0), used when it is below the maximum
// angle. With q <= 0 the lift point lies on the roll and the stiff sheet hugs it as the other does.
//
// Positions. Along an axis the position is the curl line's coordinate on that axis, and a point
// lies d = (u - position) x sign ahead of it, u being its own coordinate on the axis. Along a
// diagonal, measured from the start corner (x' = (x - start x) x sign x, y' likewise, both growing
// towards the end), the curl line is x' + y' = 2 p' + height - width with p' the position measured
// the same way: it crosses the sheet's centre line along the direction at x' = p'. A point then
// lies d = (x' + y' - 2 p' - height + width) x c ahead, c = sqrt(1/2).
//
// Bands. Each generator walks the sheet from the start edge (or corner) to the end and cuts it at
// the curl line, the fold line, the wrap point and the end, so that every band lies wholly on one
// stretch of the map above (flat, front of the roll, back of the roll, straight past it) and
// wholly on one side of the sheet. The diagonal is also cut where its lines pass the two side
// corners, so that between cuts both ends of every line stay on the same two edges and the band is
// a quadrilateral. Bands are curlStep pixels wide on the roll, where the map bends, and the flat
// band width elsewhere, where it is affine.

namespace zt {

namespace {

constexpr double quarterTurn = std::numbers::pi / 2;

struct Rolled {
    double ahead;
    double depth;
};

Rolled roll(double distance, double radius, double wrap) {
    if (!(distance > 0)) return {distance, 0};
    const double arc = radius * wrap;
    if (distance <= arc) {
        const double angle = distance / radius;
        const double half = std::sin(angle / 2);
        return {radius * std::sin(angle), -2 * radius * half * half};
    }
    const double beyond = distance - arc;
    const double half = std::sin(wrap / 2);
    return {radius * std::sin(wrap) + beyond * std::cos(wrap), -2 * radius * half * half - beyond * std::sin(wrap)};
}

Vec2 directionOf(int32_t orientation) {
    constexpr float a = curlAxisPositive, b = curlAxisNegative;
    constexpr float c = curlDiagonalPositive, d = curlDiagonalNegative;
    constexpr Vec2 directions[8] = {{a, 0}, {b, 0}, {0, b}, {0, a}, {c, c}, {c, d}, {d, c}, {d, d}};
    ZT_ASSERT(orientation >= stripRight && orientation <= stripUpLeft,
              "strip orientation " + std::to_string(orientation) + " out of range");
    return directions[orientation - 1];
}

double signOf(float component) {
    return component >= 0 ? 1.0 : -1.0;
}

float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

} // namespace

CurvedStrip::CurvedStrip(float left, float top, float right, float bottom, int32_t orientation, bool option,
                         float parameter)
    : maxAngle(curlWideMaxAngle)
    , fullLevel(transitionFullLevel)
    , darkLevel(curlDarkLevel)
    , curlStep(curlWideStep)
    , orientation_(orientation)
    , direction_(directionOf(orientation))
    , radius_(static_cast<float>(curlMinSize))
    , option_(option)
    , parameter_(parameter) {
    startPoint_ = Vec2{direction_.x >= 0 ? left : right, direction_.y >= 0 ? top : bottom};
    endPoint_ = Vec2{direction_.x >= 0 ? right : left, direction_.y >= 0 ? bottom : top};
    size_ = Vec2{right - left, bottom - top};
    Vec2 across;
    if (isDiagonal()) {
        transform_ = option ? &CurvedStrip::rollStiffAlongDiagonal : &CurvedStrip::rollAlongDiagonal;
        diagonalCorners_[0] = size_.x;
        diagonalCorners_[1] = size_.y;
        diagonalCorners_[2] = static_cast<double>(size_.x) + size_.y;
        // From the end that runs along the start corner's vertical edge to the one along its
        // horizontal edge.
        across = Vec2{direction_.x, -direction_.y};
    } else {
        transform_ = option ? &CurvedStrip::rollStiffAlongAxis : &CurvedStrip::rollAlongAxis;
        const bool alongX = orientation <= stripLeft;
        axisSign_ = alongX ? direction_.x : direction_.y;
        across = alongX ? Vec2{0, 1} : Vec2{1, 0};
    }
    // The band from the line (a0, b0) to the next one (a1, b1), sent as (a0, a1, b1) and
    // (a0, b1, b0), winds positively when cross(b - a, direction) < 0; otherwise a and b change
    // places.
    swapEnds_ = cross(across, direction_) > 0;
}

void CurvedStrip::setRadius(float radius) {
    ZT_ASSERT(radius > 0 && std::isfinite(radius), "curl radius must be positive");
    radius_ = radius;
}

float CurvedStrip::limitedMaxAngle() const {
    return maxAngle > curlAngleLimit ? curlFixedMaxAngle : maxAngle;
}

double CurvedStrip::wrapAngle() const {
    const double hugging = limitedMaxAngle();
    if (!option_ || !(parameter_ > 0)) return hugging;
    const double lift = std::min(parameter_, curlMaxLift);
    return std::min(2 * std::atan(std::sqrt((2 + lift) / lift)), hugging);
}

double CurvedStrip::diagonalCurlLine() const {
    const double along = (static_cast<double>(position_) - startPoint_.x) * signOf(direction_.x);
    return 2 * along + size_.y - size_.x;
}

double CurvedStrip::distanceAhead(float x, float y) const {
    if (!isDiagonal()) {
        const float u = orientation_ <= stripLeft ? x : y;
        return (static_cast<double>(u) - position_) * axisSign_;
    }
    const double along = (static_cast<double>(x) - startPoint_.x) * signOf(direction_.x) +
                         (static_cast<double>(y) - startPoint_.y) * signOf(direction_.y);
    return (along - diagonalCurlLine()) * curlDiagonalPositive;
}

float CurvedStrip::brightnessAt(double distanceAhead) const {
    const double angle = std::clamp(distanceAhead / radius_, 0.0, static_cast<double>(limitedMaxAngle()));
    // NaN gives the flat level.
    const double shade = std::isnan(angle) ? 1.0 : std::fabs(std::cos(angle));
    return static_cast<float>(shade * (fullLevel - darkLevel) + darkLevel);
}

Vec3 CurvedStrip::movedAlongAxis(const Vec3& flat, double wrap) const {
    const double distance = distanceAhead(flat.x, flat.y);
    const Rolled r = roll(distance, radius_, wrap);
    const double shift = (r.ahead - distance) * axisSign_;
    if (orientation_ <= stripLeft) return Vec3{static_cast<float>(flat.x + shift), flat.y, static_cast<float>(r.depth)};
    return Vec3{flat.x, static_cast<float>(flat.y + shift), static_cast<float>(r.depth)};
}

Vec3 CurvedStrip::movedAlongDiagonal(const Vec3& flat, double wrap) const {
    const double distance = distanceAhead(flat.x, flat.y);
    const Rolled r = roll(distance, radius_, wrap);
    const double shift = r.ahead - distance;
    return Vec3{static_cast<float>(flat.x + shift * direction_.x), static_cast<float>(flat.y + shift * direction_.y),
                static_cast<float>(r.depth)};
}

Vec3 CurvedStrip::rollAlongAxis(const Vec3& flat) const {
    return movedAlongAxis(flat, limitedMaxAngle());
}

Vec3 CurvedStrip::rollStiffAlongAxis(const Vec3& flat) const {
    return movedAlongAxis(flat, wrapAngle());
}

Vec3 CurvedStrip::rollAlongDiagonal(const Vec3& flat) const {
    return movedAlongDiagonal(flat, limitedMaxAngle());
}

Vec3 CurvedStrip::rollStiffAlongDiagonal(const Vec3& flat) const {
    return movedAlongDiagonal(flat, wrapAngle());
}

void CurvedStrip::render(float position) {
    ZT_ASSERT(sink, "curved strip without a sink");
    ZT_ASSERT(curlStep > 0, "curl step must be positive");
    ZT_ASSERT(maxAngle > 0, "curl angle must be positive");
    if (maxAngle > curlAngleLimit) maxAngle = curlFixedMaxAngle;
    position_ = position;
    if (isDiagonal())
        generateAlongDiagonal();
    else
        generateAlongAxis();
}

void CurvedStrip::walk(double length, double curlLine, double scale, float flatWidth, std::span<const double> extraCuts,
                       const BandProcedure& band) const {
    const double wrap = wrapAngle();
    const double wrapCut = curlLine + radius_ * wrap / scale;
    // A sheet that leaves the roll short of a quarter turn still faces the viewer past it.
    const double foldCut =
        wrap >= quarterTurn ? curlLine + radius_ * quarterTurn / scale : std::numeric_limits<double>::infinity();
    const double onRoll = curlStep / scale;
    const double elsewhere = flatWidth / scale;
    const double cuts[3] = {curlLine, foldCut, wrapCut};
    const auto nearer = [](double cut, double from, double next) { return cut > from && cut < next ? cut : next; };
    double from = 0;
    while (from < length) {
        double next = length;
        for (const double cut : cuts) next = nearer(cut, from, next);
        for (const double cut : extraCuts) next = nearer(cut, from, next);
        // A band that starts on a cut lies past it.
        const bool inRoll = curlLine <= from && from < wrapCut;
        const double to = std::min(next, from + (inRoll ? onRoll : elsewhere));
        band(from, to, foldCut <= from);
        from = to;
    }
}

void CurvedStrip::emitBand(const Vec3& a0, const Vec3& b0, const Vec3& a1, const Vec3& b1, bool backFace) const {
    if (swapEnds_) {
        sink(b0, b1, a1, backFace);
        sink(b0, a1, a0, backFace);
    } else {
        sink(a0, a1, b1, backFace);
        sink(a0, b1, b0, backFace);
    }
}

void CurvedStrip::generateAlongAxis() {
    const bool alongX = orientation_ <= stripLeft;
    const double start = alongX ? startPoint_.x : startPoint_.y;
    const double length = alongX ? size_.x : size_.y;
    const auto vertex = [&](float x, float y) { return Vec3{x, y, brightnessAt(distanceAhead(x, y))}; };
    // The two ends of the line across the sheet at v pixels from the start edge.
    const auto line = [&](double v, Vec3& a, Vec3& b) {
        const auto u = static_cast<float>(start + v * axisSign_);
        a = alongX ? vertex(u, startPoint_.y) : vertex(startPoint_.x, u);
        b = alongX ? vertex(u, endPoint_.y) : vertex(endPoint_.x, u);
    };
    const double curlLine = (static_cast<double>(position_) - start) * axisSign_;
    walk(length, curlLine, 1.0, curlAxisFlatBandWidth, {}, [&](double from, double to, bool backFace) {
        Vec3 a0, b0, a1, b1;
        line(from, a0, b0);
        line(to, a1, b1);
        emitBand(a0, b0, a1, b1, backFace);
    });
}

void CurvedStrip::generateAlongDiagonal() {
    const double sx = signOf(direction_.x);
    const double sy = signOf(direction_.y);
    const double width = diagonalCorners_[0];
    const double height = diagonalCorners_[1];
    const auto vertex = [&](double xp, double yp) {
        const auto x = static_cast<float>(startPoint_.x + xp * sx);
        const auto y = static_cast<float>(startPoint_.y + yp * sy);
        return Vec3{x, y, brightnessAt(distanceAhead(x, y))};
    };
    // The ends of the line x' + y' = v: a runs down the start corner's vertical edge and then along
    // the far horizontal one, b along the start corner's horizontal edge and then the far vertical.
    const auto line = [&](double v, Vec3& a, Vec3& b) {
        a = vertex(std::max(0.0, v - height), std::min(v, height));
        b = vertex(std::min(v, width), std::max(0.0, v - width));
    };
    walk(diagonalCorners_[2], diagonalCurlLine(), curlDiagonalPositive, curlDiagonalFlatBandWidth,
         std::span<const double>(diagonalCorners_, 2), [&](double from, double to, bool backFace) {
             Vec3 a0, b0, a1, b1;
             line(from, a0, b0);
             line(to, a1, b1);
             emitBand(a0, b0, a1, b1, backFace);
         });
}

void CurvedStrip::range(float& start, float& end) const {
    const double turn = option_ ? curlStiffRangeAngle : curlRangeAngle;
    if (!isDiagonal()) {
        const bool alongX = orientation_ <= stripLeft;
        start = static_cast<float>((alongX ? startPoint_.x : startPoint_.y) - axisSign_ * radius_ * turn);
        end = alongX ? endPoint_.x : endPoint_.y;
        return;
    }
    const double before =
        radius_ * turn / curlDiagonalRangeDivisor + (static_cast<double>(size_.y) - size_.x) * curlDiagonalAspectFactor;
    start = static_cast<float>(startPoint_.x - signOf(direction_.x) * before);
    end = endPoint_.x;
}

void CurvedStrip::forEachCell(const std::function<void(int32_t column, int32_t row)>& visit, int32_t columns,
                              int32_t rows) const {
    for (int32_t i = 0; i < columns; ++i) {
        const int32_t column = direction_.x >= 0 ? i : columns - 1 - i;
        for (int32_t j = 0; j < rows; ++j) visit(column, direction_.y >= 0 ? j : rows - 1 - j);
    }
}

} // namespace zt
