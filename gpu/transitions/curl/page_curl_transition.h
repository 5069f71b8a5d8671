#pragma once
// PageCurlTransition: the picture rolled up from an edge or a corner like a sheet of paper. A
// CurvedStrip over the mesh's visible area describes the sheet; its bands are cut per visible cell
// by two slicers, one for the front of the sheet and one for its back, and every cell draws its
// pieces at their rolled positions: the front textured with the picture, the back textured too or
// in a solid colour shaded by the strip's brightness. Directions 1..4 lay the new picture down
// (it unrolls from the start side), 5..8 roll the old one away.
#include <cstdint>
#include <vector>

#include "drawing/color/color.h"
#include "foundation/core/ref.h"
#include "gpu/mesh/polygon_slicer.h"
#include "gpu/transitions/curl/curved_strip.h"
#include "gpu/transitions/transition.h"

namespace zt {

// Where the curl starts from.
constexpr int32_t pageCurlFromEdge = 14;
constexpr int32_t pageCurlFromCorner = 15;

// The strip orientation of a curl kind and direction (1..8); any other is an assertion failure.
int32_t pageCurlOrientation(int32_t curlKind, int32_t direction);
// The solid back's colour at a vertex of the brightness: each channel x n / 256 (integer part), n
// the brightness rounded to the nearest integer, opaque.
Color pageCurlBackColor(RgbTriple back, float brightness);
// The band width inside the roll for a curl size (at least curlMinSize).
int32_t pageCurlStep(int32_t curlSize);

class PageCurlTransition : public Transition {
public:
    // curlKind pageCurlFromEdge or pageCurlFromCorner; direction 1..8, from 5 on drawing the old
    // picture.
    PageCurlTransition(int32_t curlKind, int32_t direction);

    // The first render prepares the slicers over the visible cells and the strip over the visible
    // area; a mesh with nothing visible draws nothing (and the next render tries again).
    void render(GridMesh& mesh) override;

    int32_t curlKind() const { return curlKind_; }
    int32_t direction() const { return direction_; }
    // Made by the first render that saw a visible cell; null before.
    const CurvedStrip* strip() const { return strip_.get(); }
    float positionStart() const { return positionStart_; }
    float positionEnd() const { return positionEnd_; }
    // Slicer column and row to mesh column and row.
    const std::vector<int32_t>& columnMap() const { return columnMap_; }
    const std::vector<int32_t>& rowMap() const { return rowMap_; }

    // Read by the first render. The narrow curl wraps three quarters of a turn, the other half a
    // turn; the curl size (pixels, raised to at least curlMinSize there) is the roll's radius.
    bool narrow = false;
    int32_t curlSize = 0;
    bool solidBack = false;
    RgbTriple backColour;
    bool stripOption = false;
    float stripParameter = 0;

protected:
    void teardown() override;

private:
    bool prepare(GridMesh& mesh);
    void makeStrip(const Rect& area);
    // Front triangles to the front slicer as they come, back ones with the winding turned, so
    // that both show the same winding once rolled.
    void route(const Vec3& a, const Vec3& b, const Vec3& c, bool backFace);
    void drawPieces(const PolygonSlicer& slicer, bool back);

    int32_t curlKind_;
    int32_t direction_;
    Ref<CurvedStrip> strip_;
    Ref<PolygonSlicer> backSlicer_;
    Ref<PolygonSlicer> frontSlicer_;
    float positionStart_ = 0;
    float positionEnd_ = 0;
    std::vector<int32_t> columnMap_;
    std::vector<int32_t> rowMap_;
    // The mesh being drawn; not owned.
    GridMesh* mesh_ = nullptr;
};

} // namespace zt
