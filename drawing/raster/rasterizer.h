#pragma once
// Rasterizer: fills and strokes paths into a 32-bit picture with anti-aliasing. Path points go
// through an optional point transform and become edges in sixteenths of a pixel; the scan
// converter sweeps them and every covered pixel gets the paint colour (or the gradient's) with
// its alpha scaled by the coverage. One rasterizer serves many paths.
#include <cstdint>
#include <vector>

#include "drawing/color/color.h"
#include "drawing/geometry/path.h"
#include "drawing/geometry/vectors.h"
#include "drawing/raster/edge_list.h"
#include "drawing/raster/linear_gradient.h"
#include "drawing/raster/scan_converter.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

class Rasterizer;

// Maps a path element's point before it is drawn.
using PointTransform = Vec2 (*)(void* context, Rasterizer* rasterizer, const PathElement* element);

enum StrokeMode : int32_t { strokeModeFill = 0, strokeModeClosed = 1, strokeModeOpen = 2 };

class Rasterizer : public RefCountedObject {
public:
    static Ref<Rasterizer> create();

    // A new bgra32 picture filled with color, attached. None may be attached; sides positive.
    void createTarget(int32_t width, int32_t height, Color color);
    // The same filled with the paint colour at alpha 0, so that edges blend toward it.
    void createTargetClear(int32_t width, int32_t height);
    // A bgra32, rgba32 or premultiplied bgra32 picture; none may be attached. The rasterizer
    // holds a reference while it is attached.
    void attachTarget(Bitmap* picture);
    // The attached picture, handed to the caller; one must be attached.
    Ref<Bitmap> detachTarget();
    Bitmap* target() const { return target_.get(); }

    // Fills path by the even-odd or the non-zero rule (strokePath passes through here). False,
    // with nothing drawn, when the structure is invalid: a first element or one after a close
    // that is not a move, or a curve without all its points.
    bool fillPath(const Path& path, bool evenOdd);
    // Strokes path width wide, each figure as a ring when closed, else as one outline around it.
    bool strokePath(const Path& path, float width, bool closed);

    Color paintColor() const { return paintColor_; }
    void setPaintColor(Color color) { paintColor_ = color; }
    // When set, its colours replace the paint colour; the caller keeps it alive.
    const LinearGradient* gradient() const { return gradient_; }
    void setGradient(const LinearGradient* gradient) { gradient_ = gradient; }
    void setPointTransform(PointTransform transform, void* context) {
        pointTransform_ = transform;
        pointTransformContext_ = context;
    }
    // The identity, with the rasterizer as context.
    void resetPointTransform();
    // Pixels left of x or above y are never written.
    void setClipOrigin(int32_t x, int32_t y) {
        clipOriginX_ = x;
        clipOriginY_ = y;
    }
    // The scan conversion covers at most this much of the target.
    void setLimits(int32_t width, int32_t height) {
        limitWidth_ = width;
        limitHeight_ = height;
    }
    StrokeMode strokeMode() const { return strokeMode_; }
    EdgeList* edges() const { return edges_.get(); }

    // The span callback: blends the colour into columns firstX..lastX of row.
    static void writeSpan(void* context, EdgeList* edgeList, int32_t row, int32_t firstX, int32_t lastX,
                          const uint16_t* cells);

protected:
    void teardown() override;

private:
    Rasterizer();
    Vec2 preparePoint(const PathElement& element);
    void routeMove(Vec2 point);
    void routeLine(Vec2 point);
    static void routeLineTo(void* context, Vec2 point);
    void appendStrokePoint(Vec2 point);
    void strokeOutline();
    // The paint colour onto count pixels of one coverage.
    void paintPixels(uint32_t* pixels, int32_t count, uint32_t coverage) const;

    Ref<ScanConverter> scanConverter_;
    Ref<EdgeList> edges_;
    Ref<Bitmap> target_;
    StrokeMode strokeMode_ = strokeModeFill;
    std::vector<Vec2> strokePoints_;
    int32_t strokePointCount_ = 0;
    float strokeWidth_ = 0;
    Color paintColor_ = 0;
    const LinearGradient* gradient_ = nullptr;
    PointTransform pointTransform_ = nullptr;
    void* pointTransformContext_ = nullptr;
    int32_t clipOriginX_ = 0;
    int32_t clipOriginY_ = 0;
    int32_t limitWidth_ = 0;
    int32_t limitHeight_ = 0;
};

// Keeps a point's magnitude within the rasterizer's limit (drawing_constants.h); NaN becomes 0.
Vec2 clampRasterPoint(Vec2 point);

} // namespace zt
