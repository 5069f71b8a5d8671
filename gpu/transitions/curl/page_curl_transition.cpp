/*
 * Draws one frame of a curling sheet in two passes: the strip first sends its bands through route
 * into a front and a back slicer, then drawPieces rolls each cut piece and hands it to the mesh
 * cell it came from. Cutting happens in flat coordinates with brightness as the third value, so
 * pieces match their cells before they are bent. The first render that finds a visible cell builds
 * the slicers, index maps and strip, and later renders reuse them until teardown. The strip must
 * be rendered before its pieces are drawn, because rolling uses the position stored then.
 */
#include "gpu/transitions/curl/page_curl_transition.h"

#include <algorithm>
#include <string>
#include <utility>

#include "drawing/geometry/fixed_point.h"
#include "foundation/core/assert.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

namespace {

// A visible span along one axis of the mesh: the cuts between its visible cells and, per cut
// span, the mesh index of the cell.
struct VisibleSpan {
    // Holds one entry more than cells once anything is visible: span i runs from cuts[i] to cuts[i
    // + 1].
    std::vector<float> cuts;
    std::vector<int32_t> cells;

    // Clips a cell's span and drops it when nothing is left. Cells 0..100 and 100..200 under a
    // clip of 50..150 give cuts 50, 100, 150 and cells 0, 1. Indexes must be added in ascending
    // position, since only the first span stores its start.
    void add(int32_t index, int32_t low, int32_t high, int32_t clipLow, int32_t clipHigh) {
        const int32_t from = std::max(low, clipLow);
        const int32_t to = std::min(high, clipHigh);
        if (from >= to) return;
        // Visible cells of one clip rectangle are neighbours, so each one starts where the last ended.
        if (cuts.empty()) cuts.push_back(static_cast<float>(from));
        cuts.push_back(static_cast<float>(to));
        cells.push_back(index);
    }
};

} // namespace

int32_t pageCurlOrientation(int32_t curlKind, int32_t direction) {
    // By direction 1..8.
    constexpr int32_t fromEdge[8] = {stripRight, stripDown, stripLeft,  stripUp,
                                     stripLeft,  stripUp,   stripRight, stripDown};
    // In both tables directions 5..8 hold the opposites of 1..4, so direction 1 curls down-right
    // and direction 5 up-left.
    constexpr int32_t fromCorner[8] = {stripDownRight, stripDownLeft, stripUpLeft,    stripUpRight,
                                       stripUpLeft,    stripUpRight,  stripDownRight, stripDownLeft};
    ZT_ASSERT((curlKind == pageCurlFromEdge || curlKind == pageCurlFromCorner) && direction >= 1 && direction <= 8,
              "page curl kind " + std::to_string(curlKind) + " direction " + std::to_string(direction));
    return (curlKind == pageCurlFromEdge ? fromEdge : fromCorner)[direction - 1];
}

Color pageCurlBackColor(RgbTriple back, float brightness) {
    // Clamping after rounding keeps n from going negative or above the full level. A channel of
    // 200 at brightness 128 becomes 200 * 128 / 256 = 100.
    const int32_t n = std::clamp(roundToInt32(brightness), 0, static_cast<int32_t>(transitionFullLevel));
    return makeColor(back.red * n / 256, back.green * n / 256, back.blue * n / 256, 255);
}

int32_t pageCurlStep(int32_t curlSize) {
    if (curlSize >= curlWideSize) return curlWideStep;
    // Integer division gives 0 for a size below the divisor, so the lower bound matters: the strip
    // needs a band width above 0.
    return std::max(curlSize / curlStepDivisor, curlMinStep);
}

PageCurlTransition::PageCurlTransition(int32_t curlKind, int32_t direction)
    : curlKind_(curlKind)
    , direction_(direction) {
    // Called only for its assertion; the orientation is worked out again in makeStrip.
    pageCurlOrientation(curlKind, direction);
    extendsLayerEdges = true;
    drawsOldPicture = direction > 4;
}

void PageCurlTransition::teardown() {
    // A null strip makes the next render prepare everything again, picking up changed options and
    // a new clip.
    strip_.reset();
    backSlicer_.reset();
    frontSlicer_.reset();
    Transition::teardown();
}

bool PageCurlTransition::prepare(GridMesh& mesh) {
    const Rect clip = mesh.clipRect();
    // A cell is visible when its span on the axis overlaps the clip's span there, whatever the
    // other axis: a clip that leaves out the first column still has rows.
    VisibleSpan columns;
    VisibleSpan rows;
    if (mesh.rowCount() > 0)
        for (int32_t column = 0; column < mesh.columnCount(); ++column) {
            // Row 0 stands for the whole column, which relies on all cells of a column sharing
            // their left and right edges. The row count check above keeps this lookup valid.
            const Rect& r = mesh.cell(column, 0)->rect();
            columns.add(column, r.left, r.right, clip.left, clip.right);
        }
    if (mesh.columnCount() > 0)
        for (int32_t row = 0; row < mesh.rowCount(); ++row) {
            const Rect& r = mesh.cell(0, row)->rect();
            rows.add(row, r.top, r.bottom, clip.top, clip.bottom);
        }
    // Leaves before any member is assigned, so strip_ stays null and a later render can retry.
    if (columns.cells.empty() || rows.cells.empty()) return false;
    const auto columnCount = static_cast<int32_t>(columns.cells.size());
    const auto rowCount = static_cast<int32_t>(rows.cells.size());
    backSlicer_ = makeRef<PolygonSlicer>(columns.cuts, columnCount, rows.cuts, rowCount);
    frontSlicer_ = makeRef<PolygonSlicer>(columns.cuts, columnCount, rows.cuts, rowCount);
    // The counts were read before these moves, which may empty the local vectors.
    columnMap_ = std::move(columns.cells);
    rowMap_ = std::move(rows.cells);
    makeStrip(clip);
    return true;
}

void PageCurlTransition::makeStrip(const Rect& area) {
    strip_ = makeRef<CurvedStrip>(static_cast<float>(area.left), static_cast<float>(area.top),
                                  static_cast<float>(area.right), static_cast<float>(area.bottom),
                                  pageCurlOrientation(curlKind_, direction_), stripOption, stripParameter);
    // The sink keeps a plain this pointer and uses both slicers, so they must exist before the
    // strip renders and the transition must outlive that use.
    strip_->sink = [this](const Vec3& a, const Vec3& b, const Vec3& c, bool backFace) { route(a, b, c, backFace); };
    strip_->maxAngle = narrow ? curlNarrowMaxAngle : curlWideMaxAngle;
    // Raised in the public field itself, so the radius and the band width below come from the same
    // size.
    curlSize = std::max(curlSize, curlMinSize);
    strip_->setRadius(static_cast<float>(curlSize));
    strip_->fullLevel = transitionFullLevel;
    strip_->darkLevel = curlDarkLevel;
    strip_->curlStep = pageCurlStep(curlSize);
    strip_->range(positionStart_, positionEnd_);
    // The range runs from rolled off to flat. Exchanging its ends makes directions 5..8 start flat
    // and finish rolled off.
    if (drawsOldPicture) std::swap(positionStart_, positionEnd_);
}

void PageCurlTransition::route(const Vec3& a, const Vec3& b, const Vec3& c, bool backFace) {
    if (backFace)
        backSlicer_->slice(TriangleVertices{a, c, b});
    else
        frontSlicer_->slice(TriangleVertices{a, b, c});
}

void PageCurlTransition::render(GridMesh& mesh) {
    if (!strip_ && !prepare(mesh)) return;
    mesh_ = &mesh;
    frontSlicer_->clear();
    backSlicer_->clear();
    const double start = positionStart_;
    // Linear in the fraction: from -100 to 300, a fraction of 0.25 gives position 0.
    strip_->render(static_cast<float>(start + (static_cast<double>(positionEnd_) - start) * fraction()));
    drawPieces(*frontSlicer_, false);
    drawPieces(*backSlicer_, true);
}

void PageCurlTransition::drawPieces(const PolygonSlicer& slicer, bool back) {
    const bool plain = back && solidBack;
    const CurvedStrip& strip = *strip_;
    strip.forEachCell(
        [&](int32_t i, int32_t j) {
            // Slicer indexes count visible cells only, so slicer column 0 may be mesh column 3.
            GridCell* cell = mesh_->cell(columnMap_[i], rowMap_[j]);
            cell->begin(!plain, !plain);
            const SliceBin& pieces = slicer.pieces(i, j);
            for (int32_t run = 0; run < pieces.runCount; ++run) {
                const std::span<const Vec3> fan = pieces.run(run);
                // Splits a run into a fan round its first point: five points give (0, 1, 2), (0,
                // 2, 3) and (0, 3, 4), and fewer than three give nothing.
                for (size_t k = 2; k < fan.size(); ++k) {
                    const TriangleVertices flat{fan[0], fan[k - 1], fan[k]};
                    const TriangleVertices rolled{strip.transform(flat[0]), strip.transform(flat[1]),
                                                  strip.transform(flat[2])};
                    // Brightness is read from the flat vertices, because the third value of the
                    // rolled ones is depth.
                    if (plain)
                        cell->fillTriangle3D(rolled, {pageCurlBackColor(backColour, flat[0].z),
                                                      pageCurlBackColor(backColour, flat[1].z),
                                                      pageCurlBackColor(backColour, flat[2].z)});
                    else
                        cell->drawShadedTriangle3D(flat, rolled);
                }
            }
            cell->end();
        },
        slicer.columnCount(), slicer.rowCount());
}

} // namespace zt
