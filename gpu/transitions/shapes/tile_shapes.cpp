/*
 * Covers the frame with a grid of tiles that turn or grow into place, each on its own schedule.
 * The constructors of the concrete shapes choose the grid, the motion and the fixed point, and
 * those with a wave give each tile a start between 0 and 1. One shared render turns these starts
 * into per-tile progress and emits a scaled box for every tile that has begun.
 */
#include "gpu/transitions/shapes/tile_shapes.h"

#include <cmath>

#include "foundation/core/assert.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

// Rounds to the nearest whole number of tiles, so the real side differs a little from the
// requested one: 500 at side 120 gives 4 tiles of 125 when neither limit applies. A side that is
// not a number falls back to the minimum, and a count that is not a number gives 1. The upper
// limit is tested before the cast, so a huge count cannot overflow the integer.
int32_t tileCountAlong(float extent, float side) {
    const float tile = side >= shapeMinTileSide ? side : shapeMinTileSide;
    const float count = std::round(extent / tile);
    if (!(count > 1)) return 1;
    return count >= shapeMaxTilesPerSide ? shapeMaxTilesPerSide : static_cast<int32_t>(count);
}

// All starts are 0 until a derived constructor sets them, so a shape that sets none moves all its
// tiles together.
TileWaveShape::TileWaveShape(const ShapeFrame& frame, int32_t columns, int32_t rows, TileMotion motion, float spread,
                             ShapeRange range, Vec2 fixedPoint)
    : RevealShape(frame, range, fixedPoint)
    , columns_(columns)
    , rows_(rows)
    , motion_(motion)
    , spread_(spread)
    , starts_(static_cast<size_t>(columns) * rows, 0.0f) {
    ZT_ASSERT(columns > 0 && rows > 0, "a tile shape needs tiles");
}

ShapeBox TileWaveShape::tileBox(int32_t column, int32_t row) const {
    const ShapeFrame& f = frame();
    // The last edges are the frame's own, so the tiles fill it exactly.
    const auto edge = [](float from, float extent, int32_t i, int32_t count) {
        // Neighbours compute their shared edge from the same index and so agree exactly. A frame
        // from 10 with width 100 and 3 columns has edges at 10, 43.3, 76.7 and 110.
        return i == count ? from + extent : from + extent * static_cast<float>(i) / static_cast<float>(count);
    };
    return ShapeBox{edge(f.left, f.width, column, columns_), edge(f.top, f.height, row, rows_),
                    edge(f.left, f.width, column + 1, columns_), edge(f.top, f.height, row + 1, rows_)};
}

void TileWaveShape::render(float t) {
    const ShapeRange r = range();
    const float run = stepProgress(t, r.start, r.end - r.start);
    for (int32_t row = 0; row < rows_; ++row) {
        for (int32_t column = 0; column < columns_; ++column) {
            // Each tile moves during a window of length 1 - spread that opens at start x spread,
            // so the tile with start 1 finishes just as the run does. With spread 0.5 and start
            // 0.5 the window is 0.25 to 0.75, and run 0.5 finds the tile half way. The spread must
            // stay below 1 or the window has no length.
            const float p = stepProgress(run, startOf(column, row) * spread_, 1 - spread_);
            // Written as a negated comparison so that a progress that is not a number is skipped
            // as well.
            if (!(p > 0)) continue;
            const ShapeBox box = tileBox(column, row);
            switch (motion_) {
            case TileMotion::turnAbout:
                emitScaledBox(box, turnExtent(p), 1, turnShade(p));
                break;
            case TileMotion::turnOver:
                emitScaledBox(box, 1, turnExtent(p), turnShade(p));
                break;
            case TileMotion::grow:
                // Size and opacity grow together: p = 0.25 leaves three quarters of the full
                // shade, which alphaFromShade turns into a quarter of the full alpha.
                emitScaledBox(box, p, p, transitionFullLevel * (1 - p));
                break;
            }
        }
    }
}

TurningTilesShape::TurningTilesShape(const ShapeFrame& frame, float size)
    : TileWaveShape(frame, tileCountAlong(frame.width, size), tileCountAlong(frame.height, size), TileMotion::turnAbout,
                    shapeTileWaveSpread, unitShapeRange, Vec2{0, 0}) {
    // The number of steps from the first tile to the opposite corner: 4 x 3 tiles give 5, so the
    // tile at column 2, row 1 starts at 0.6. A single tile gives 0, hence the guard against
    // dividing by it.
    const int32_t diagonals = columns() + rows() - 2;
    for (int32_t row = 0; row < rows(); ++row)
        for (int32_t column = 0; column < columns(); ++column)
            setStart(column, row, diagonals > 0 ? static_cast<float>(column + row) / diagonals : 0);
}

// With spread 0 every blind's window is the whole run, so the starts have no effect and stay
// unset.
HorizontalBlindsShape::HorizontalBlindsShape(const ShapeFrame& frame, float size)
    : TileWaveShape(frame, 1, tileCountAlong(frame.height, size), TileMotion::turnOver, 0, turnShapeRange,
                    Vec2{0.5f, 0}) {}

VerticalBlindsShape::VerticalBlindsShape(const ShapeFrame& frame, float size)
    : TileWaveShape(frame, tileCountAlong(frame.width, size), 1, TileMotion::turnAbout, 0, turnShapeRange,
                    Vec2{0, 0.5f}) {}

ZoomingTilesShape::ZoomingTilesShape(const ShapeFrame& frame, float size)
    : TileWaveShape(frame, tileCountAlong(frame.width, size), tileCountAlong(frame.height, size), TileMotion::grow,
                    shapeTileWaveSpread, unitShapeRange, Vec2{0.5f, 0.5f}) {
    // Distances in tiles from the centre of the grid, the farthest tile starting last.
    const float cx = (columns() - 1) / 2.0f;
    const float cy = (rows() - 1) / 2.0f;
    // In a 3 x 3 grid the centre starts at 0, the middle of a side at about 0.71 and a corner at
    // 1. A single tile has distance 0 and must not be divided by it.
    const float farthest = std::hypot(cx, cy);
    for (int32_t row = 0; row < rows(); ++row)
        for (int32_t column = 0; column < columns(); ++column)
            setStart(column, row, farthest > 0 ? std::hypot(column - cx, row - cy) / farthest : 0);
}

SpiralTilesShape::SpiralTilesShape(const ShapeFrame& frame, float size)
    : TileWaveShape(frame, tileCountAlong(frame.width, size), tileCountAlong(frame.height, size), TileMotion::grow,
                    shapeTileWaveSpread, unitShapeRange, Vec2{0.5f, 0.5f}) {
    // Ring by ring from the outside: along the top, down the right side, back along the bottom
    // and up the left side.
    const int32_t count = columns() * rows();
    // Dividing by count - 1 gives the last tile visited exactly 1. This relies on the walk
    // visiting each tile once, since next advances the order on every call.
    const float last = count > 1 ? static_cast<float>(count - 1) : 1.0f;
    int32_t order = 0;
    const auto next = [&](int32_t column, int32_t row) { setStart(column, row, order++ / last); };
    int32_t left = 0, top = 0, right = columns() - 1, bottom = rows() - 1;
    // For 3 x 3 tiles the outer ring takes orders 0 to 7 and the centre order 8, giving starts
    // from 0 to 1 in steps of 1/8.
    while (left <= right && top <= bottom) {
        for (int32_t c = left; c <= right; ++c) next(c, top);
        for (int32_t r = top + 1; r <= bottom; ++r) next(right, r);
        // A ring only one row high or one column wide has no separate way back. Without this check
        // and the one on the columns, its tiles would be visited twice and the order would run
        // past the last tile.
        if (top < bottom)
            for (int32_t c = right - 1; c >= left; --c) next(c, bottom);
        if (left < right)
            for (int32_t r = bottom - 1; r > top; --r) next(left, r);
        ++left, ++top, --right, --bottom;
    }
}

} // namespace zt
