#pragma once
// What the wipe tests share: laying a wipe out, drawing it at a fraction into a recording mesh
// and reading back what the cells were given.
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/ref.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/wipes/wipe_transition.h"
#include "tests/gpu/support/recording_mesh.h"

namespace zt::test {

// One cell far larger than any geometry, so that every emitted triangle reaches it unchanged
// and in order.
inline Ref<RecordingGridMesh> wholeMesh() {
    const float lines[2] = {-100000, 100000};
    return makeRef<RecordingGridMesh>(lines, lines);
}

// The rectangle cut into four cells at its middle lines.
inline Ref<RecordingGridMesh> quarteredMesh(const Rect& r) {
    const float columns[3] = {static_cast<float>(r.left), (r.left + r.right) / 2.0f, static_cast<float>(r.right)};
    const float rows[3] = {static_cast<float>(r.top), (r.top + r.bottom) / 2.0f, static_cast<float>(r.bottom)};
    return makeRef<RecordingGridMesh>(columns, rows);
}

// Duration 1, so that the progress is the fraction; drawn at the rectangle itself.
inline void layOut(WipeTransition& wipe, const Rect& rect, float featherWidth) {
    wipe.setGeometry(rect, 1.0f, featherWidth);
    wipe.placementRect = rect;
}

inline void drawAt(WipeTransition& wipe, RecordingGridMesh& mesh, float fraction) {
    mesh.clearCalls();
    wipe.setProgress(fraction);
    wipe.render(mesh);
}

// Every alpha triangle the cells were given, in order.
inline std::vector<TriangleVertices> drawnTriangles(const RecordingGridMesh& mesh) {
    std::vector<TriangleVertices> found;
    for (const RecordedCall& c : mesh.callsOf(CellCall::alphaTriangle)) found.push_back(c.positions);
    return found;
}

inline bool isOpaque(const TriangleVertices& t) {
    return cellLevelByte(t[0].z) == 255 && cellLevelByte(t[1].z) == 255 && cellLevelByte(t[2].z) == 255;
}

struct DrawnAreas {
    double opaque = 0;
    double translucent = 0;
};

inline DrawnAreas drawnAreas(const RecordingGridMesh& mesh) {
    DrawnAreas areas;
    for (const TriangleVertices& t : drawnTriangles(mesh))
        (isOpaque(t) ? areas.opaque : areas.translucent) += triangleArea(t);
    return areas;
}

// An origin and the distances a centre reveal works out for it over 200 x 100 with feather 10.
struct ReachCase {
    const char* what;
    float x, y;
    float minDistance, reach;
};

template <typename Wipe> void expectReaches(std::span<const ReachCase> cases) {
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto wipe = makeRef<Wipe>(c.x, c.y);
        layOut(*wipe, Rect{0, 0, 200, 100}, 10);
        EXPECT_FLOAT_EQ(wipe->minDistance(), c.minDistance);
        EXPECT_FLOAT_EQ(wipe->reach(), c.reach);
    }
}

} // namespace zt::test
