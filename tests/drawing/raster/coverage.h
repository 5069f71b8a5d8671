#pragma once
// Coverage as the rasterizer's scan conversion hands it out, recorded per pixel, and a plain
// reference sampler of polygons: the same 16 sub-scanlines sampled at their centres, every
// edge crossing each one found directly, and exact 1/16-pixel spans added one sixteenth at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "drawing/geometry/path.h"
#include "drawing/raster/rasterizer.h"

namespace zt::test {

using Figure = std::vector<Vec2>;

struct CoverageGrid {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int32_t> cells;

    CoverageGrid(int32_t w, int32_t h)
        : width(w)
        , height(h)
        , cells(static_cast<size_t>(w) * h, 0) {}
    int32_t& at(int32_t x, int32_t y) { return cells[static_cast<size_t>(y) * width + x]; }
    int32_t at(int32_t x, int32_t y) const { return cells[static_cast<size_t>(y) * width + x]; }
    int64_t total() const {
        int64_t sum = 0;
        for (int32_t c : cells) sum += c;
        return sum;
    }
    bool operator==(const CoverageGrid&) const = default;
    std::vector<int32_t> row(int32_t y) const {
        return {cells.begin() + static_cast<ptrdiff_t>(y) * width,
                cells.begin() + static_cast<ptrdiff_t>(y + 1) * width};
    }
};

inline std::ostream& operator<<(std::ostream& out, const CoverageGrid& grid) {
    for (int32_t y = 0; y < grid.height; ++y) {
        for (int32_t x = 0; x < grid.width; ++x) out << (x ? " " : "") << grid.at(x, y);
        out << "\n";
    }
    return out;
}

// Each figure is a move to its first point and lines to the others; the rasterizer closes it.
inline Path pathOfFigures(const std::vector<Figure>& figures) {
    Path path;
    for (const Figure& figure : figures)
        for (size_t i = 0; i < figure.size(); ++i)
            addPathElement(path, figure[i].x, figure[i].y, i == 0 ? pathMoveTo : pathLineTo);
    return path;
}

// Records every span into a grid, checking what every span callback may rely on: coverage
// 1..256 in each column of the run, each pixel handed out once, rows in order.
class SpanRecorder {
public:
    explicit SpanRecorder(CoverageGrid& grid)
        : grid_(grid) {}
    static void callback(void* context, EdgeList*, int32_t row, int32_t firstX, int32_t lastX, const uint16_t* cells) {
        auto* self = static_cast<SpanRecorder*>(context);
        CoverageGrid& grid = self->grid_;
        EXPECT_GE(row, self->lastRow_);
        self->lastRow_ = row;
        ASSERT_TRUE(row >= 0 && row < grid.height && firstX >= 0 && firstX <= lastX && lastX < grid.width)
            << row << " " << firstX << " " << lastX;
        for (int32_t x = firstX; x <= lastX; ++x) {
            EXPECT_TRUE(cells[x] >= 1 && cells[x] <= 256) << x << ": " << cells[x];
            EXPECT_EQ(grid.at(x, row), 0) << "pixel handed out twice: " << x << ", " << row;
            grid.at(x, row) = cells[x];
        }
    }

private:
    CoverageGrid& grid_;
    int32_t lastRow_ = 0;
};

// What draw does with the rasterizer over a width x height target, as coverage.
template <typename Draw> CoverageGrid recordCoverage(Rasterizer& rasterizer, int32_t width, int32_t height, Draw draw) {
    CoverageGrid grid(width, height);
    SpanRecorder recorder(grid);
    EdgeList* edges = rasterizer.edges();
    const SpanCallback callback = edges->spanCallback();
    void* const context = edges->spanContext();
    edges->setSpanCallback(&SpanRecorder::callback, &recorder);
    rasterizer.createTarget(width, height, 0);
    draw(rasterizer);
    rasterizer.detachTarget();
    edges->setSpanCallback(callback, context);
    return grid;
}

inline CoverageGrid fillCoverage(Rasterizer& rasterizer, const Path& path, bool evenOdd, int32_t width,
                                 int32_t height) {
    return recordCoverage(rasterizer, width, height, [&](Rasterizer& r) { EXPECT_TRUE(r.fillPath(path, evenOdd)); });
}

// The plain sampler: polygons closed back to their first points, coordinates within the
// rasterizer's point limit.
inline CoverageGrid referenceCoverage(const std::vector<Figure>& figures, bool evenOdd, int32_t width, int32_t height) {
    struct Line {
        int64_t x0, y0, x1, y1; // sixteenths, as drawn
    };
    auto sixteenths = [](float v) { return static_cast<int64_t>(std::nearbyint(double(v) * 16)); };
    std::vector<Line> lines;
    for (const Figure& figure : figures)
        for (size_t i = 0; i < figure.size(); ++i) {
            const Vec2 a = figure[i], b = figure[(i + 1) % figure.size()];
            lines.push_back({sixteenths(a.x), sixteenths(a.y), sixteenths(b.x), sixteenths(b.y)});
        }
    CoverageGrid grid(width, height);
    const int64_t right = int64_t(width) * 16;
    struct Crossing {
        int64_t x;
        int32_t direction;
    };
    for (int64_t y = 0; y < int64_t(height) * 16; ++y) {
        std::vector<Crossing> crossings;
        for (const Line& l : lines) {
            const int64_t top = std::min(l.y0, l.y1), bottom = std::max(l.y0, l.y1);
            if (y < top || y >= bottom) continue;
            const int64_t topX = l.y0 < l.y1 ? l.x0 : l.x1, bottomX = l.y0 < l.y1 ? l.x1 : l.x0;
            // The rasterizer's edge slope: computed in 64 bits, kept as a float.
            const float dx = static_cast<float>(double(bottomX - topX) / double(bottom - top));
            const double x = std::nearbyint((double(y - top) + 0.5) * dx) + double(topX);
            crossings.push_back(
                {static_cast<int64_t>(std::clamp(x, -2147483647.0, 2147483647.0)), l.y1 > l.y0 ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int32_t winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].direction;
            const bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!inside) continue;
            for (int64_t s = std::max<int64_t>(crossings[i].x, 0); s < std::min(crossings[i + 1].x, right); ++s)
                grid.at(static_cast<int32_t>(s / 16), static_cast<int32_t>(y / 16)) += 1;
        }
    }
    return grid;
}

} // namespace zt::test
