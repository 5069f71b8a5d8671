// Curves and strokes against Cairo on the same paths: Cairo samples the true curves, we the lines
// that flattening makes of them, so coverage agrees within a tolerance rather than exactly.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "drawing/raster/rasterizer.h"
#include "tests/drawing/raster/coverage.h"

namespace zt {
namespace {

using test::CoverageGrid;
using test::fillCoverage;
using test::recordCoverage;

// Cairo's coverage of the same path, 0..255 per pixel, from white filled into a clear surface.
class CairoCanvas {
public:
    CairoCanvas(int32_t width, int32_t height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
        , cairo_(cairo_create(surface_)) {
        cairo_set_source_rgba(cairo_, 1, 1, 1, 1);
    }
    ~CairoCanvas() {
        cairo_destroy(cairo_);
        cairo_surface_destroy(surface_);
    }
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    cairo_t* context() { return cairo_; }
    // Quadratics become the cubics of the same curve.
    void addPath(const Path& path) {
        Vec2 current;
        for (int32_t i = 0; i < path.count; ++i) {
            const PathElement& e = path.elements[size_t(i)];
            switch (e.command) {
            case pathMoveTo:
                cairo_move_to(cairo_, e.x, e.y);
                current = {e.x, e.y};
                break;
            case pathLineTo:
                cairo_line_to(cairo_, e.x, e.y);
                current = {e.x, e.y};
                break;
            case pathQuadraticTo: {
                const PathElement& end = path.elements[size_t(i + 1)];
                cairo_curve_to(cairo_, current.x + 2.0 / 3 * (e.x - current.x), current.y + 2.0 / 3 * (e.y - current.y),
                               end.x + 2.0 / 3 * (e.x - end.x), end.y + 2.0 / 3 * (e.y - end.y), end.x, end.y);
                current = {end.x, end.y};
                ++i;
                break;
            }
            case pathCubicTo: {
                const PathElement& c2 = path.elements[size_t(i + 1)];
                const PathElement& end = path.elements[size_t(i + 2)];
                cairo_curve_to(cairo_, e.x, e.y, c2.x, c2.y, end.x, end.y);
                current = {end.x, end.y};
                i += 2;
                break;
            }
            default:
                cairo_close_path(cairo_);
            }
        }
    }
    CoverageGrid coverage() {
        cairo_surface_flush(surface_);
        const int32_t width = cairo_image_surface_get_width(surface_),
                      height = cairo_image_surface_get_height(surface_);
        const int32_t stride = cairo_image_surface_get_stride(surface_);
        const uint8_t* data = cairo_image_surface_get_data(surface_);
        CoverageGrid grid(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                grid.at(x, y) = int32_t(reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x] >> 24);
        return grid;
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cairo_;
};

// Our cells 0..256 on Cairo's scale 0..255.
CoverageGrid toByteScale(const CoverageGrid& ours) {
    CoverageGrid scaled = ours;
    for (int32_t& c : scaled.cells) c = c * 255 / 256;
    return scaled;
}

struct Bounds {
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool operator==(const Bounds&) const = default;
};

// The pixels holding more than faint ink: both sample the outline's pixels differently, so
// pixels touched by less than 1/16 of coverage may differ.
Bounds inkBounds(const CoverageGrid& grid) {
    Bounds b;
    for (int32_t y = 0; y < grid.height; ++y)
        for (int32_t x = 0; x < grid.width; ++x)
            if (grid.at(x, y) > 16) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

int32_t largestDifference(const CoverageGrid& a, const CoverageGrid& b) {
    int32_t largest = 0;
    for (size_t i = 0; i < a.cells.size(); ++i) largest = std::max(largest, std::abs(a.cells[i] - b.cells[i]));
    return largest;
}

// A circle as four cubics.
void addCircle(Path& path, float cx, float cy, float r) {
    const float k = 0.5522847f * r;
    addPathElement(path, cx + r, cy, pathMoveTo);
    const float quarters[4][6] = {{cx + r, cy + k, cx + k, cy + r, cx, cy + r},
                                  {cx - k, cy + r, cx - r, cy + k, cx - r, cy},
                                  {cx - r, cy - k, cx - k, cy - r, cx, cy - r},
                                  {cx + k, cy - r, cx + r, cy - k, cx + r, cy}};
    for (const auto& q : quarters)
        for (int i = 0; i < 3; ++i) addPathElement(path, q[2 * i], q[2 * i + 1], pathCubicTo);
}

class CairoTest : public ::testing::Test {
protected:
    Ref<Rasterizer> rasterizer = Rasterizer::create();
};

TEST_F(CairoTest, CurvesWithinTolerance) {
    struct Case {
        const char* name;
        Path path;
        bool evenOdd;
        // Largest difference of one pixel's coverage, of 255, and of the whole ink, as a
        // fraction: the chords of flattening are up to 2 pixels long in each axis, so a small
        // radius strays further inside the curve.
        int32_t tolerance;
        double areaTolerance;
    };
    std::vector<Case> cases;
    {
        Path p;
        addCircle(p, 32.3f, 30.6f, 25.2f);
        cases.push_back({"circle of radius 25", p, false, 24, 0.005});
    }
    {
        Path p;
        addCircle(p, 10.5f, 10.5f, 6);
        cases.push_back({"circle of radius 6", p, false, 40, 0.02});
    }
    {
        Path p;
        addRoundRectPath(p, 3.5f, 4.25f, 50, 40, 12);
        cases.push_back({"rounded box", p, false, 24, 0.005});
    }
    {
        Path p;
        addCircle(p, 32, 32, 28);
        addCircle(p, 36, 30, 14);
        cases.push_back({"ring by even-odd", p, true, 24, 0.005});
    }
    {
        // A glyph-like outline: a bowl of cubics with a counter drawn the other way round.
        Path p;
        addPathElement(p, 10, 50, pathMoveTo);
        addPathElement(p, 10, 20, pathCubicTo);
        addPathElement(p, 25, 8, pathCubicTo);
        addPathElement(p, 40, 8, pathCubicTo);
        addPathElement(p, 55, 8, pathCubicTo);
        addPathElement(p, 60, 30, pathCubicTo);
        addPathElement(p, 58, 50, pathCubicTo);
        addPathElement(p, 10, 50, pathLineTo);
        addPathElement(p, 20, 42, pathMoveTo);
        addPathElement(p, 48, 42, pathLineTo);
        addPathElement(p, 48, 25, pathQuadraticTo);
        addPathElement(p, 34, 18, pathQuadraticTo);
        addPathElement(p, 20, 25, pathQuadraticTo);
        addPathElement(p, 20, 42, pathQuadraticTo);
        cases.push_back({"glyph with a counter", p, false, 24, 0.005});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CairoCanvas cairo(66, 62);
        cairo_set_fill_rule(cairo.context(), c.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo.addPath(c.path);
        cairo_fill(cairo.context());
        const CoverageGrid theirs = cairo.coverage();
        const CoverageGrid ours = toByteScale(fillCoverage(*rasterizer, c.path, c.evenOdd, 66, 62));
        EXPECT_LE(largestDifference(ours, theirs), c.tolerance);
        EXPECT_TRUE(inkBounds(ours) == inkBounds(theirs));
        EXPECT_NEAR(double(ours.total()), double(theirs.total()), c.areaTolerance * double(theirs.total()));
    }
}

TEST_F(CairoTest, StraightStrokeMatchesButtCaps) {
    for (float width : {1.5f, 4.0f}) {
        SCOPED_TRACE(width);
        Path path;
        addPathElement(path, 3.3f, 5.2f, pathMoveTo);
        addPathElement(path, 50.7f, 33.9f, pathLineTo);
        CairoCanvas cairo(56, 40);
        cairo_set_line_width(cairo.context(), width);
        cairo_set_line_cap(cairo.context(), CAIRO_LINE_CAP_BUTT);
        cairo.addPath(path);
        cairo_stroke(cairo.context());
        const CoverageGrid theirs = cairo.coverage();
        const CoverageGrid ours = toByteScale(
            recordCoverage(*rasterizer, 56, 40, [&](Rasterizer& r) { EXPECT_TRUE(r.strokePath(path, width, false)); }));
        // The offset corners are points like any other, rounded to sixteenths: a thin stroke's
        // width moves by up to a sixteenth of a pixel.
        EXPECT_LE(largestDifference(ours, theirs), 32);
        EXPECT_TRUE(inkBounds(ours) == inkBounds(theirs));
        EXPECT_NEAR(double(ours.total()), double(theirs.total()), 0.02 * double(theirs.total()));
    }
}

TEST_F(CairoTest, CurvedStrokeCoversItsWidthPerUnitOfLength) {
    // Joins differ by design (ours join offsets straight), so only the ink is compared: a ring
    // of width w around a circle of radius r covers 2 pi r w; an open quarter arc about w times
    // its length, less the bevelled outer joins.
    for (float width : {1.5f, 4.0f}) {
        SCOPED_TRACE(width);
        const float r = 24;
        Path circle;
        addCircle(circle, 30.5f, 30.25f, r);
        const CoverageGrid ring = recordCoverage(
            *rasterizer, 62, 62, [&](Rasterizer& ras) { EXPECT_TRUE(ras.strokePath(circle, width, true)); });
        const double ringArea = 2 * std::numbers::pi * r * width;
        EXPECT_NEAR(double(ring.total()) / 256, ringArea, 0.01 * ringArea);

        Path arc;
        addPathElement(arc, 30.5f + r, 30.25f, pathMoveTo);
        for (int32_t i = 1; i <= 3; ++i)
            addPathElement(arc, circle.elements[size_t(i)].x, circle.elements[size_t(i)].y, pathCubicTo);
        const CoverageGrid quarter = recordCoverage(
            *rasterizer, 62, 62, [&](Rasterizer& ras) { EXPECT_TRUE(ras.strokePath(arc, width, false)); });
        const double arcArea = std::numbers::pi / 2 * r * width;
        EXPECT_NEAR(double(quarter.total()) / 256, arcArea, 0.01 * arcArea);
    }
}

} // namespace
} // namespace zt
