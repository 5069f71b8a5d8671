/*
 * Draws paths in two passes: first the points of the path are transformed, clamped and turned into
 * edges, then the scan converter sweeps the edges and by default calls writeSpan back for each run
 * of covered pixels. Filling and stroking share fillPath; strokePath only sets the width and
 * switches strokeMode_, which makes the route methods collect points in strokePoints_ until a
 * figure is complete and its outline can be added as edges. A target has to be attached before
 * drawing and detached before the rasterizer is freed.
 */
#include "drawing/raster/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <new>

#include "drawing/drawing_constants.h"
#include "drawing/raster/curve_flattening.h"
#include "drawing/raster/stroke_outline.h"
#include "foundation/core/assert.h"

namespace zt {

namespace {

constexpr int32_t firstStrokeCapacity = 64;
constexpr int32_t fullCoverage = 256;

Vec2 identityPointTransform(void*, Rasterizer*, const PathElement* element) {
    return {element->x, element->y};
}

// Infinities exceed the limit as well and come out as the limit with their sign.
float clampRasterCoordinate(float v) {
    if (std::isnan(v)) return 0;
    if (std::fabs(v) > rasterPointLimit) return v > 0 ? rasterPointLimit : -rasterPointLimit;
    return v;
}

// Coverage runs to 256, so the shift by 8 divides by full coverage: alpha 128 at coverage 128
// gives 16384 >> 8 = 64. The colour channels stay as they are.
Color scaledAlpha(Color color, uint32_t coverage) {
    return (color & 0xFFFFFF) | ((color >> 24) * coverage >> 8) << 24;
}

// Puts the stroke mode back also when drawing raises.
class StrokeModeScope {
public:
    StrokeModeScope(StrokeMode& mode, StrokeMode value)
        : mode_(mode) {
        mode_ = value;
    }
    // Fill is the resting mode, not the value found before: a fillPath call after strokePath must
    // route its points straight into the edges.
    ~StrokeModeScope() { mode_ = strokeModeFill; }
    StrokeModeScope(const StrokeModeScope&) = delete;
    StrokeModeScope& operator=(const StrokeModeScope&) = delete;

private:
    StrokeMode& mode_;
};

} // namespace

Vec2 clampRasterPoint(Vec2 point) {
    return {clampRasterCoordinate(point.x), clampRasterCoordinate(point.y)};
}

Ref<Rasterizer> Rasterizer::create() {
    return Ref<Rasterizer>::adopt(new Rasterizer);
}

Rasterizer::Rasterizer()
    : scanConverter_(ScanConverter::create())
    , edges_(EdgeList::create())
    , paintColor_(defaultPaintColor)
    , limitWidth_(std::numeric_limits<int32_t>::max())
    , limitHeight_(std::numeric_limits<int32_t>::max()) {
    edges_->setSpanCallback(&Rasterizer::writeSpan, this);
    resetPointTransform();
}

void Rasterizer::teardown() {
    ZT_ASSERT(!target_, "rasterizer freed with its target attached");
    edges_.reset();
    scanConverter_.reset();
    RefCountedObject::teardown();
}

void Rasterizer::createTarget(int32_t width, int32_t height, Color color) {
    ZT_ASSERT(!target_, "rasterizer target already attached");
    ZT_ASSERT(width > 0 && height > 0, "rasterizer target without area");
    Ref<Bitmap> picture = Bitmap::create(width, height, bgra32Format);
    fillBitmapRect(picture.get(), {0, 0, width, height}, color);
    target_ = std::move(picture);
}

void Rasterizer::createTargetClear(int32_t width, int32_t height) {
    // The background takes the paint colour of this moment, so setPaintColor has to come first.
    createTarget(width, height, colorWithoutAlpha(paintColor_));
}

void Rasterizer::attachTarget(Bitmap* picture) {
    ZT_ASSERT(!target_, "rasterizer target already attached");
    ZT_ASSERT(picture, "rasterizer target missing");
    PixelFormat* format = picture->format();
    ZT_ASSERT(format == bgra32Format || format == rgba32Format || format == bgra32PremultipliedFormat,
              "rasterizer target not of 32 bits");
    target_ = Ref<Bitmap>::share(picture);
}

Ref<Bitmap> Rasterizer::detachTarget() {
    ZT_ASSERT(target_, "rasterizer has no target");
    return std::move(target_);
}

void Rasterizer::resetPointTransform() {
    setPointTransform(&identityPointTransform, this);
}

Vec2 Rasterizer::preparePoint(const PathElement& element) {
    // Clamping comes after the transform, so that a transform returning NaN or huge values cannot
    // pass them on to the flattening or the edges.
    return clampRasterPoint(pointTransform_(pointTransformContext_, this, &element));
}

void Rasterizer::routeMove(Vec2 point) {
    if (strokeMode_ == strokeModeFill) {
        edges_->moveTo(point);
    } else {
        // A move ends the figure collected so far: its outline goes out first, which also empties
        // the buffer for the new one.
        strokeOutline();
        appendStrokePoint(point);
    }
}

void Rasterizer::routeLine(Vec2 point) {
    if (strokeMode_ == strokeModeFill)
        edges_->lineTo(point);
    else
        appendStrokePoint(point);
}

void Rasterizer::routeLineTo(void* context, Vec2 point) {
    static_cast<Rasterizer*>(context)->routeLine(point);
}

bool Rasterizer::fillPath(const Path& path, bool evenOdd) {
    ZT_ASSERT(pointTransform_, "rasterizer without a point transform");
    ZT_ASSERT(path.count >= 0 && static_cast<size_t>(path.count) <= path.elements.size(),
              "path count beyond its elements");
    // The list still holds the previous path's edges, even those of a path rejected halfway.
    edges_->clear();
    if (strokeMode_ != strokeModeFill) {
        // A line this thin counts as drawn, and its path is not checked. At exactly the minimum
        // the structure is still checked, but strokeOutline then adds nothing.
        if (double(strokeWidth_) < minStrokeWidth) return true;
        strokePointCount_ = 0;
        // Where an outline overlaps itself in the same direction the winding is 2, which the
        // even-odd rule would leave as a hole.
        edges_->setEvenOdd(false);
    } else {
        edges_->setEvenOdd(evenOdd);
    }

    const LineSink sink{&Rasterizer::routeLineTo, this};
    const PathElement* elements = path.elements.data();
    bool moveRequired = true;
    Vec2 current;
    for (int32_t i = 0; i < path.count; ++i) {
        const PathElement& element = elements[i];
        if (moveRequired && element.command != pathMoveTo) return false;
        switch (element.command) {
        case pathMoveTo:
            moveRequired = false;
            current = preparePoint(element);
            routeMove(current);
            break;
        case pathLineTo:
            current = preparePoint(element);
            routeLine(current);
            break;
        case pathQuadraticTo: {
            if (path.count - i < 2) return false;
            const Vec2 control = preparePoint(element);
            const Vec2 end = preparePoint(elements[i + 1]);
            flattenQuadratic(current, control, end, sink);
            current = end;
            i += 1;
            break;
        }
        case pathCubicTo: {
            // A cubic takes three elements, and the commands of the second and third are not
            // looked at. At index 1 of 4 elements, 4 - 1 = 3 is just enough; i then moves by 2
            // here and by 1 in the loop, to 4.
            if (path.count - i < 3) return false;
            const Vec2 control1 = preparePoint(element);
            const Vec2 control2 = preparePoint(elements[i + 1]);
            const Vec2 end = preparePoint(elements[i + 2]);
            flattenCubic(current, control1, control2, end, sink);
            current = end;
            i += 2;
            break;
        }
        // A stroke does not become a ring by this command; strokePath's closed flag alone decides
        // that for every figure of the path.
        case pathClose:
            // The figure is closed by the next move or at the end.
            moveRequired = true;
            break;
        default:
            ZT_FAIL("invalid path command");
        }
    }
    // No move follows the last figure, so its collected points would otherwise be lost.
    if (strokeMode_ != strokeModeFill) strokeOutline();

    ZT_ASSERT(target_, "rasterizer has no target");
    const int32_t width = std::min(target_->width(), limitWidth_);
    const int32_t height = std::min(target_->height(), limitHeight_);
    if (width >= 1 && height >= 1) {
        // Solid paint comes from the converter's stretches alone.
        scanConverter_->setCellsWanted(edges_->spanCallback() != &Rasterizer::writeSpan || gradient_);
        scanConverter_->run(edges_.get(), width, height);
    }
    return true;
}

bool Rasterizer::strokePath(const Path& path, float width, bool closed) {
    strokeWidth_ = width;
    StrokeModeScope scope(strokeMode_, closed ? strokeModeClosed : strokeModeOpen);
    return fillPath(path, false);
}

void Rasterizer::appendStrokePoint(Vec2 point) {
    // The vector's size serves as the capacity and strokePointCount_ says how many points are
    // valid, so the storage is reused from figure to figure.
    const int32_t capacity = static_cast<int32_t>(strokePoints_.size());
    if (strokePointCount_ >= capacity) {
        if (capacity > std::numeric_limits<int32_t>::max() / 2) throw std::bad_alloc();
        const int32_t grown = capacity == 0 ? firstStrokeCapacity : capacity * 2;
        ZT_ASSERT(strokePointCount_ < grown, "stroke point count beyond its storage");
        strokePoints_.resize(static_cast<size_t>(grown));
    }
    strokePoints_[static_cast<size_t>(strokePointCount_++)] = point;
}

// A figure of one point, such as a move with nothing after it, leaves no mark.
void Rasterizer::strokeOutline() {
    if (strokePointCount_ >= 2 && double(strokeWidth_) > minStrokeWidth)
        addStrokeOutline(*edges_, strokePoints_.data(), strokePointCount_, strokeWidth_,
                         strokeMode_ == strokeModeClosed);
    strokePointCount_ = 0;
}

void Rasterizer::paintPixels(uint32_t* pixels, int32_t count, uint32_t coverage) const {
    if (coverage >= fullCoverage && isOpaqueColor(paintColor_)) {
        // What the blend does with an opaque colour, without its call per pixel. The C library's
        // wide-character fill stores many 32-bit words at a time.
        static_assert(sizeof(wchar_t) == sizeof(uint32_t));
        std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(paintColor_), static_cast<size_t>(count));
        return;
    }
    const Color color = coverage < fullCoverage ? scaledAlpha(paintColor_, coverage) : paintColor_;
    blendPixelRun(reinterpret_cast<uint8_t*>(pixels), color, count);
}

void Rasterizer::writeSpan(void* context, EdgeList*, int32_t row, int32_t firstX, int32_t lastX,
                           const uint16_t* cells) {
    const auto* self = static_cast<const Rasterizer*>(context);
    if (row < self->clipOriginY_) return;
    uint32_t* pixels = self->target_->row32(row);
    const int32_t from = std::max(firstX, self->clipOriginX_);
    if (const LinearGradient* gradient = self->gradient_) {
        for (int32_t x = from; x <= lastX; ++x) {
            const uint32_t coverage = cells[x];
            if (coverage == 0) continue;
            Color color = sampleLinearGradient(*gradient, {float(x), float(row)});
            if (coverage < fullCoverage) color = scaledAlpha(color, coverage);
            blendPixel(reinterpret_cast<uint8_t*>(pixels + x), color);
        }
        return;
    }
    // The converter knows where the coverage changes: stretches of one coverage are painted whole.
    const CoverageStretch* stretches = nullptr;
    int32_t count = 0;
    // This succeeds only during the converter's own callback for exactly this run. Solid painting
    // depends on it, since the cells are then not filled.
    if (self->scanConverter_->runStretches(row, firstX, lastX, stretches, count)) {
        for (int32_t i = 0; i < count; ++i) {
            // Stretch ends are exclusive, unlike lastX. With the clip at 15, a stretch from 10 to
            // 20 paints the five pixels 15 to 19, and one ending at 15 paints none.
            const int32_t start = std::max(stretches[i].start, from);
            if (start < stretches[i].end)
                self->paintPixels(pixels + start, stretches[i].end - start, stretches[i].coverage);
        }
        return;
    }
    // Called from elsewhere, with cells of the caller's.
    for (int32_t x = from; x <= lastX; ++x)
        if (cells[x] != 0) self->paintPixels(pixels + x, 1, cells[x]);
}

} // namespace zt
