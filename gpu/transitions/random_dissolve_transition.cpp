/*
 * Fades a grid of cells in by comparing a precomputed delay per cell with one running time.
 * Setting the geometry fills the delay table, and render only reads it, so the pattern stays fixed
 * during a run. Each visible cell becomes two triangles whose third coordinate is the alpha level.
 */
#include "gpu/transitions/random_dissolve_transition.h"

#include <algorithm>

#include "drawing/geometry/fixed_point.h"
#include "foundation/core/assert.h"
#include "foundation/core/random.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/mesh/grid_polygon_layer.h"

namespace zt {

namespace {

int32_t cellCount(int32_t count) {
    return std::clamp(count, 0, dissolveMaxCellCount);
}

} // namespace

RandomDissolveTransition::RandomDissolveTransition(int32_t columns, int32_t rows, int32_t seed)
    : columns_(cellCount(columns))
    , rows_(cellCount(rows))
    , seed_(seed) {}

void RandomDissolveTransition::setGeometry(const Rect& rect, float duration, float featherWidth) {
    Transition::setGeometry(rect, duration, featherWidth);
    const int32_t maxDelay = truncateToInt32(static_cast<double>(spread) * dissolveDelayScale);
    // Widening to size_t before the multiplication keeps the product out of 32-bit arithmetic. A
    // zero count leaves the table empty, which render takes as nothing to draw.
    delays_.assign(static_cast<size_t>(columns_) * rows_, 0);
    // Seeding has to come right before the draws, because other users of the shared generator
    // would shift the sequence. The loop order is part of the pattern too: values are drawn row by
    // row although they are stored column by column.
    setSharedRandomSeed(static_cast<uint32_t>(seed_));
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t column = 0; column < columns_; ++column)
            delays_[static_cast<size_t>(column) * rows_ + row] =
                truncateToInt32(static_cast<double>(nextSharedRandomFloat() * static_cast<float>(maxDelay)));
}

int32_t RandomDissolveTransition::delay(int32_t column, int32_t row) const {
    ZT_ASSERT(column >= 0 && column < columns_ && row >= 0 && row < rows_ && !delays_.empty(),
              "dissolve cell out of range or geometry not set");
    return delays_[static_cast<size_t>(column) * rows_ + row];
}

int32_t RandomDissolveTransition::currentTime() const {
    // The span grows with spread, so a wider range of delays makes the time run faster over the
    // same duration rather than lengthening the run.
    const double span = static_cast<double>(spread) * dissolveDelayScale + dissolveTimeSpan;
    return truncateToInt32(span * fraction() - dissolveTimeOffset);
}

void RandomDissolveTransition::render(GridMesh& mesh) {
    GridPolygonLayer* layer = mesh.polygonLayer();
    layer->begin(true, false);
    // The table is empty until setGeometry: nothing to draw then.
    if (!delays_.empty()) {
        const int32_t time = currentTime();
        const Rect& r = placementRect;
        // A table with entries means both counts are above 0, so neither division can be by zero.
        const double cellWidth = static_cast<double>(r.width()) / columns_;
        const double cellHeight = static_cast<double>(r.height()) / rows_;
        for (int32_t row = 0; row < rows_; ++row) {
            // Edges come from the index and are not accumulated, so one row's bottom and the next
            // row's top are the same value and no seam opens.
            const auto top = static_cast<float>(r.top + row * cellHeight);
            const auto bottom = static_cast<float>(r.top + (row + 1) * cellHeight);
            for (int32_t column = 0; column < columns_; ++column) {
                const int64_t d = static_cast<int64_t>(delays_[static_cast<size_t>(column) * rows_ + row]) - time;
                // Each cell fades in over 255 time units from its delay on.
                if (d >= 255) continue;
                // For a delay of 300, time 100 gives d = 200 and level 55, and time 300 gives d =
                // 0 and level 255. Once the time has passed the delay the cell stays at full
                // level.
                const float level = d < 0 ? transitionFullLevel : static_cast<float>(255 - d);
                const auto left = static_cast<float>(r.left + column * cellWidth);
                const auto right = static_cast<float>(r.left + (column + 1) * cellWidth);
                layer->drawAlphaTriangle({Vec3{left, top, level}, Vec3{right, top, level}, Vec3{left, bottom, level}});
                layer->drawAlphaTriangle(
                    {Vec3{right, top, level}, Vec3{right, bottom, level}, Vec3{left, bottom, level}});
            }
        }
    }
    layer->end();
}

} // namespace zt
