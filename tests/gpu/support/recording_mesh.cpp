/*
 * Each drawing call becomes a RecordedCall stamped with the cell's column and row, and goes to the
 * end of the log in the mesh that created the cell. The queries copy matching entries out of that
 * log, and the area helpers reduce the alpha triangles to sums. A test lays a transition out,
 * draws it at a fraction, then reads triangles or areas. Drawing through drawAt empties the log
 * first, so each reading belongs to the latest fraction.
 */
#include "tests/gpu/support/recording_mesh.h"

#include <cmath>

namespace zt::test {

namespace {

class RecordingGridCell : public GridCell {
public:
    RecordingGridCell(RecordingGridMesh* mesh, const Rect& rect, int32_t column, int32_t row)
        : GridCell(mesh, rect, column, row)
        , owner_(mesh) {}

    void begin(bool textured, bool forceBlend) override {
        RecordedCall c = made(CellCall::begin);
        c.textured = textured;
        c.forceBlend = forceBlend;
        owner_->record(c);
    }
    void drawAlphaTriangle(const TriangleVertices& vertices) override {
        RecordedCall c = made(CellCall::alphaTriangle);
        c.positions = vertices;
        owner_->record(c);
    }
    void fillTriangle(const TriangleVertices& positions, const TriangleColors& colors) override {
        recordFill(CellCall::fill, positions, colors);
    }
    void drawShadedTriangle(const TriangleVertices& texturePoints, const TriangleVertices& positions) override {
        recordShaded(CellCall::shaded, texturePoints, positions);
    }
    void fillTriangle3D(const TriangleVertices& positions, const TriangleColors& colors) override {
        recordFill(CellCall::fill3D, positions, colors);
    }
    void drawShadedTriangle3D(const TriangleVertices& texturePoints, const TriangleVertices& positions) override {
        recordShaded(CellCall::shaded3D, texturePoints, positions);
    }
    void end() override { owner_->record(made(CellCall::end)); }

private:
    // Fields the caller does not fill afterwards keep their defaults, so a fill has zeroed texture
    // points and an end carries only its kind and cell.
    RecordedCall made(CellCall call) const {
        RecordedCall c;
        c.call = call;
        c.column = column();
        c.row = row();
        return c;
    }
    void recordFill(CellCall call, const TriangleVertices& positions, const TriangleColors& colors) {
        RecordedCall c = made(call);
        c.positions = positions;
        c.colors = colors;
        owner_->record(c);
    }
    void recordShaded(CellCall call, const TriangleVertices& texturePoints, const TriangleVertices& positions) {
        RecordedCall c = made(call);
        c.texturePoints = texturePoints;
        c.positions = positions;
        owner_->record(c);
    }

    // A plain pointer that does not keep the mesh alive: the mesh must outlive any call made on
    // the cell.
    RecordingGridMesh* owner_;
};

} // namespace

RecordingGridMesh::RecordingGridMesh(std::span<const float> columnLines, std::span<const float> rowLines) {
    // The lines come first, because the bounds copied into the clip follow from them.
    setLines(columnLines, rowLines);
    clip_ = bounds();
}

std::vector<RecordedCall> RecordingGridMesh::callsOf(CellCall call) const {
    std::vector<RecordedCall> found;
    for (const RecordedCall& c : calls_)
        if (c.call == call) found.push_back(c);
    return found;
}

std::vector<TriangleVertices> RecordingGridMesh::alphaTrianglesOf(int32_t column, int32_t row) const {
    std::vector<TriangleVertices> found;
    for (const RecordedCall& c : calls_)
        if (c.call == CellCall::alphaTriangle && c.column == column && c.row == row) found.push_back(c.positions);
    return found;
}

Ref<GridCell> RecordingGridMesh::createCell(const Rect& rect, int32_t column, int32_t row) {
    // Clearing the log leaves this count alone, so it covers the mesh's whole life.
    ++createdCellCount_;
    return makeRef<RecordingGridCell>(this, rect, column, row);
}

// Shoelace formula over x and y; z is ignored. For (0,0), (4,0), (4,3) the terms are 0, 12 and 0,
// giving an area of 6. The modulo closes the outline, the absolute value makes the winding
// irrelevant, and an empty polygon gives 0.
double polygonArea(std::span<const Vec3> polygon) {
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vec3& a = polygon[i];
        const Vec3& b = polygon[(i + 1) % polygon.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(twice) / 2;
}

double triangleArea(const TriangleVertices& triangle) {
    return polygonArea(triangle);
}

void layOut(Transition& transition, const Rect& rect, float featherWidth) {
    transition.setGeometry(rect, 1.0f, featherWidth);
    transition.placementRect = rect;
}

// Expects layOut to have run, since only the progress is set here.
void drawAt(Transition& transition, RecordingGridMesh& mesh, float fraction) {
    mesh.clearCalls();
    transition.setProgress(fraction);
    transition.render(mesh);
}

Ref<RecordingGridMesh> wholeMesh() {
    const float lines[2] = {-100000, 100000};
    return makeRef<RecordingGridMesh>(lines, lines);
}

Ref<RecordingGridMesh> quarteredMesh(const Rect& r) {
    // Dividing by 2.0f keeps the half: edges 0 and 5 put the middle line at 2.5.
    const float columns[3] = {static_cast<float>(r.left), (r.left + r.right) / 2.0f, static_cast<float>(r.right)};
    const float rows[3] = {static_cast<float>(r.top), (r.top + r.bottom) / 2.0f, static_cast<float>(r.bottom)};
    return makeRef<RecordingGridMesh>(columns, rows);
}

std::vector<TriangleVertices> drawnTriangles(const RecordingGridMesh& mesh) {
    std::vector<TriangleVertices> found;
    for (const RecordedCall& c : mesh.callsOf(CellCall::alphaTriangle)) found.push_back(c.positions);
    return found;
}

// The level travels in z and is compared after conversion to a byte, so no exact float is needed.
bool isOpaque(const TriangleVertices& t) {
    return cellLevelByte(t[0].z) == 255 && cellLevelByte(t[1].z) == 255 && cellLevelByte(t[2].z) == 255;
}

// One vertex below 255 puts the triangle's whole area under translucent, even when all three are
// at level 0.
DrawnAreas drawnAreas(const RecordingGridMesh& mesh) {
    DrawnAreas areas;
    for (const TriangleVertices& t : drawnTriangles(mesh))
        (isOpaque(t) ? areas.opaque : areas.translucent) += triangleArea(t);
    return areas;
}

// A sum, not a union: overlapping triangles count once each, and a single vertex above 0 brings in
// the full area.
double coveredArea(const RecordingGridMesh& mesh) {
    double area = 0;
    for (const TriangleVertices& t : drawnTriangles(mesh))
        if (cellLevelByte(t[0].z) > 0 || cellLevelByte(t[1].z) > 0 || cellLevelByte(t[2].z) > 0)
            area += triangleArea(t);
    return area;
}

} // namespace zt::test
