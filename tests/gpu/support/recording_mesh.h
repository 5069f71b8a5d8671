#pragma once
// A GridMesh for tests whose cells record every call they get, in one log across the mesh, so
// that a test reads what an effect drew, cell by cell and in order. Draws through the polygon
// layer arrive as the fans of the sliced pieces in their cells. Below it, what the transition
// tests share: laying an effect out, drawing it, and reading back the triangles and their areas.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/mesh/grid_mesh.h"
#include "gpu/transitions/transition.h"

namespace zt::test {

enum class CellCall : uint8_t { begin, alphaTriangle, fill, shaded, fill3D, shaded3D, end };

struct RecordedCall {
    CellCall call = CellCall::begin;
    int32_t column = 0;
    int32_t row = 0;
    // begin's arguments.
    bool textured = false;
    bool forceBlend = false;
    // The alpha triangle's vertices, or the positions of the other triangles.
    TriangleVertices positions{};
    // The texture points of the shaded triangles.
    TriangleVertices texturePoints{};
    TriangleColors colors{};
};

class RecordingGridMesh : public GridMesh {
public:
    // The lines as setLines takes them; the clip rectangle starts as the bounds.
    RecordingGridMesh(std::span<const float> columnLines, std::span<const float> rowLines);

    Rect clipRect() const override { return clip_; }
    void setClip(const Rect& clip) { clip_ = clip; }

    const std::vector<RecordedCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // The recorded calls of one kind, in order.
    std::vector<RecordedCall> callsOf(CellCall call) const;
    // The alpha triangles one cell was given: the fans of its pieces when drawn through the
    // polygon layer.
    std::vector<TriangleVertices> alphaTrianglesOf(int32_t column, int32_t row) const;
    int32_t createdCellCount() const { return createdCellCount_; }

    void record(const RecordedCall& call) { calls_.push_back(call); }

protected:
    Ref<GridCell> createCell(const Rect& rect, int32_t column, int32_t row) override;

private:
    Rect clip_;
    std::vector<RecordedCall> calls_;
    int32_t createdCellCount_ = 0;
};

// The absolute area of a polygon given in order.
double polygonArea(std::span<const Vec3> polygon);
double triangleArea(const TriangleVertices& triangle);

// Duration 1, so that the progress is the fraction; drawn at the rectangle itself.
void layOut(Transition& transition, const Rect& rect, float featherWidth);
// The mesh's log emptied, then the transition drawn into it at the fraction.
void drawAt(Transition& transition, RecordingGridMesh& mesh, float fraction);

// One cell far larger than any geometry, so that every emitted triangle reaches it unchanged
// and in order.
Ref<RecordingGridMesh> wholeMesh();
// The rectangle cut into four cells at its middle lines; what lies outside it is dropped.
Ref<RecordingGridMesh> quarteredMesh(const Rect& r);

// Every alpha triangle the cells were given, in order.
std::vector<TriangleVertices> drawnTriangles(const RecordingGridMesh& mesh);
// Every vertex at level 255 (as the cells keep levels).
bool isOpaque(const TriangleVertices& t);
// The alpha triangles' areas, split by whether every vertex is opaque.
struct DrawnAreas {
    double opaque = 0;
    double translucent = 0;
};
DrawnAreas drawnAreas(const RecordingGridMesh& mesh);
// The area of the alpha triangles that show anything: some vertex above level 0.
double coveredArea(const RecordingGridMesh& mesh);

} // namespace zt::test
