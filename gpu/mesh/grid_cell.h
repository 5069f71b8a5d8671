#pragma once
// GridCell: one cell of a GridMesh, which turns triangles into draws from the part of the layer
// picture it covers. Vertices are (x, y, third value) with x and y in layer pixels; the third
// value is an alpha level, a brightness level (0..255 each) or a depth, by operation. The concrete
// mesh's cells say how a draw is made; effects open a batch with begin, draw, and close it with end.
#include <array>
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

class GridMesh;

using TriangleVertices = std::array<Vec3, 3>;
using TriangleColors = std::array<Color, 3>;

// The byte a cell keeps of a level: its integer part, held to 0..255 (NaN gives 0).
uint8_t cellLevelByte(float level);

class GridCell : public RefCountedObject {
public:
    GridCell(GridMesh* mesh, const Rect& rect, int32_t column, int32_t row)
        : mesh_(mesh)
        , rect_(rect)
        , column_(column)
        , row_(row) {}

    GridMesh* mesh() const { return mesh_; }
    const Rect& rect() const { return rect_; }
    int32_t column() const { return column_; }
    int32_t row() const { return row_; }

    virtual void begin(bool textured, bool forceBlend) = 0;
    // The layer picture at the vertices' own positions, white, with per-vertex alpha levels.
    virtual void drawAlphaTriangle(const TriangleVertices& vertices) = 0;
    // Untextured at depth 0; the third values of the positions are not used.
    virtual void fillTriangle(const TriangleVertices& positions, const TriangleColors& colors) = 0;
    // The layer picture taken at the texture points, drawn at the positions at depth 0 and greyed
    // by the texture points' brightness levels.
    virtual void drawShadedTriangle(const TriangleVertices& texturePoints, const TriangleVertices& positions) = 0;
    // As fillTriangle and drawShadedTriangle with the positions' own depths.
    virtual void fillTriangle3D(const TriangleVertices& positions, const TriangleColors& colors) = 0;
    virtual void drawShadedTriangle3D(const TriangleVertices& texturePoints, const TriangleVertices& positions) = 0;
    virtual void end() = 0;

private:
    // The mesh owns its cells.
    GridMesh* mesh_;
    Rect rect_;
    int32_t column_;
    int32_t row_;
};

} // namespace zt
