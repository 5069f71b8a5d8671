#pragma once
// TransformedImageRenderer draws a 24- or 32-bit picture into a 24-bit target through an affine
// mapping (scale, rotation, shear) with bilinear sampling in 16.16 fixed point, optionally at a
// constant opacity. The target is cut into bands of rows and the bands into cells of columns;
// every cell the mapped picture touches becomes a span that records where its first pixel
// samples the picture, and its pixels only add fixed-point steps. Cells wholly where all four
// samples of every pixel exist are drawn by kernels without bounds checks.
#include <cstdint>
#include <vector>

#include "drawing/geometry/affine_basis.h"
#include "drawing/geometry/fixed_point.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/transform/span_kernels.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/pictures/row_image.h"

namespace zt {

// 16.16 positions keep a signed 16-bit integer part: no source side may pass this.
constexpr int32_t maxTransformedSourceSide = 32767;

// The spans of one band of rows, cells firstCell .. firstCell + cellCount - 1.
struct Band {
    int32_t firstCell = 0;
    int32_t cellCount = 0;
    // Kept between preparations; only the first cellCount entries are the band's.
    std::vector<Span> spans;
};

// An interval along x, lo <= hi.
struct SpanInterval {
    float lo = 0;
    float hi = 0;
};

// How an edge from p0 to p1 meets the rows ya..yb (ya < yb): 0 not at all, else the x interval
// it covers there and 1 when it runs downward, 2 upward, 3 horizontal.
int32_t edgeSpanInRows(Vec2 p0, Vec2 p1, float ya, float yb, SpanInterval& interval);

class TransformedImageRenderer : public RefCountedObject {
public:
    // Cells of cellWidth columns in bands of bandHeight rows.
    static Ref<TransformedImageRenderer> create(int32_t cellWidth, int32_t bandHeight);

    // Chooses the kernels for the source and the opacity level; false without a source.
    virtual bool prepareKernels();
    // Draws every span into target, which must be 24-bit and cover the clip; nothing unless the
    // last prepare succeeded.
    virtual void render(RowImage* target);
    // picture is bgr24Format or bgra32Format, neither side over maxTransformedSourceSide. owns:
    // the renderer keeps a reference of its own until the source is replaced or it goes.
    virtual bool setSource(RowImage* picture, bool owns);

    // Builds the spans for drawing the source into clip (left and top not negative) through
    // target = origin + u * axisU + v * axisV, source pixel edges at integers. The basis and
    // steps are recomputed only when the mapping changed; a singular mapping draws nothing.
    void prepare(const Rect& clip, Vec2 origin, Vec2 axisU, Vec2 axisV);

    // 0..255 (255 opaque); values outside are clamped. The next prepare chooses its kernels.
    void setOpacityLevel(int32_t level);
    int32_t opacityLevel() const { return input_.level; }

    RowImage* source() const { return source_; }
    bool prepared() const { return prepared_; }
    // The clip of the last preparation, narrowed to the mapped picture's bounds.
    const Rect& clip() const { return clip_; }
    // The bounds of the mapped picture: minima truncated, maxima rounded up.
    const Rect& quadBounds() const { return quadBounds_; }
    FixedVec2 stepX() const { return input_.stepX; }
    FixedVec2 stepY() const { return input_.stepY; }
    int32_t firstBand() const { return firstBand_; }
    int32_t bandCount() const { return bandCount_; }
    // The bands of the last preparation, bandCount() of them from the first.
    const std::vector<Band>& bands() const { return bands_; }
    // How many times prepare has computed a basis; an unchanged mapping reuses the last one.
    int32_t basisRevision() const { return basisRevision_; }

protected:
    TransformedImageRenderer(int32_t cellWidth, int32_t bandHeight);
    void teardown() override;

    // The kernels of border, interior and fast spans, as prepareKernels chose them.
    SpanKernel borderKernel_ = nullptr;
    SpanKernel interiorKernel_ = nullptr;
    SpanKernel fastKernel_ = nullptr;

private:
    void buildBand(int32_t band, int32_t firstCell, int32_t endCell);
    void classifyRegion(const Rect& region, int32_t spanClass);
    Band& bandAt(int32_t band) { return bands_[static_cast<std::size_t>(band - firstBand_)]; }

    ImageSize sourceSize_;
    AffineBasis2 basis_;
    // The stored basis maps back; the empty one made at construction does not.
    bool basisInvertible_ = false;
    int32_t basisRevision_ = 0;
    int32_t cellWidth_;
    int32_t bandHeight_;
    float cellScale_;
    Rect sourceRect_;
    Rect interiorRect_;
    Rect fastRect_;
    Rect clip_;
    int32_t firstBand_ = 0;
    int32_t bandCount_ = 0;
    std::vector<Band> bands_;
    bool prepared_ = false;
    KernelInput input_;
    Rect quadBounds_;
    RowImage* source_ = nullptr;
    bool ownsSource_ = false;
};

} // namespace zt
