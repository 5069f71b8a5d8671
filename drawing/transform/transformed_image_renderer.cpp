/*
 * Cuts the target area that a mapped picture covers into a grid of spans, decides which of them
 * need bounds checks, and hands each to the matching kernel. setSource comes first, then prepare,
 * then render; a new source empties the bands, so render draws nothing until prepare runs again.
 * prepare inverts the mapping, bounds the mapped picture and has buildBand lay down checked spans
 * band by band. classifyRegion then upgrades the spans that lie wholly inside a region of the
 * source. The kernels read the source, the opacity level and the steps from the shared input_.
 */
#include "drawing/transform/transformed_image_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "drawing/drawing_constants.h"
#include "foundation/core/assert.h"

namespace zt {

namespace {

// The corners of rect in the order (left, top), (right, top), (right, bottom), (left, bottom),
// each moved by offset along both source axes, mapped to the target.
void mapCorners(const AffineBasis2& basis, const Rect& rect, float offset, Vec2 (&corners)[4]) {
    const float left = static_cast<float>(rect.left) + offset, right = static_cast<float>(rect.right) + offset;
    const float top = static_cast<float>(rect.top) + offset, bottom = static_cast<float>(rect.bottom) + offset;
    // The corners go round the rectangle, so corners e and (e + 1) % 4 share an edge, and the
    // direction of that edge tells classifyRegion which side it bounds.
    corners[0] = basis2PointAt(basis, {left, top});
    corners[1] = basis2PointAt(basis, {right, top});
    corners[2] = basis2PointAt(basis, {right, bottom});
    corners[3] = basis2PointAt(basis, {left, bottom});
}

int32_t ceilToInt32(float x) {
    return truncateToInt32(std::ceil(static_cast<double>(x)));
}

// The rows of band b as floats: b x height .. (b + 1) x height.
void bandRows(int32_t band, int32_t bandHeight, float& ya, float& yb) {
    // The products are formed in 64 bits because the end of a band may pass the 32-bit range.
    ya = static_cast<float>(int64_t(band) * bandHeight);
    yb = static_cast<float>(int64_t(band + 1) * bandHeight);
}

} // namespace

int32_t edgeSpanInRows(Vec2 p0, Vec2 p1, float ya, float yb, SpanInterval& interval) {
    ZT_ASSERT(ya < yb, "edge span over rows " + std::to_string(ya) + " to " + std::to_string(yb));
    // The comparisons are strict, so a slanted edge that only touches ya or yb still counts, with
    // its end point as the interval.
    if ((p0.y < ya && p1.y < ya) || (p0.y > yb && p1.y > yb)) return 0;
    const float xMin = minFloat(p0.x, p1.x), xMax = maxFloat(p0.x, p1.x);
    if (p0.x != p1.x && p0.y != p1.y) {
        const float slope = (p1.x - p0.x) / (p1.y - p0.y);
        float xa = p0.x + (ya - p0.y) * slope, xb = p0.x + (yb - p0.y) * slope;
        if (xb < xa) std::swap(xa, xb);
        // The slope extends the edge past its ends and the clamp cuts it back: from (0, 0) to (10,
        // 20) over rows 10..30, xa is 5 and xb is 15, which becomes 10.
        interval = {clampFloat(xa, xMin, xMax), clampFloat(xb, xMin, xMax)};
    } else {
        // Vertical and horizontal edges count only where they reach strictly inside the rows.
        if (!(maxFloat(p0.y, p1.y) > ya && minFloat(p0.y, p1.y) < yb)) return 0;
        interval = {xMin, xMax};
    }
    return p1.y > p0.y ? 1 : p1.y < p0.y ? 2 : 3;
}

Ref<TransformedImageRenderer> TransformedImageRenderer::create(int32_t cellWidth, int32_t bandHeight) {
    return Ref<TransformedImageRenderer>::adopt(new TransformedImageRenderer(cellWidth, bandHeight));
}

TransformedImageRenderer::TransformedImageRenderer(int32_t cellWidth, int32_t bandHeight)
    : cellWidth_(cellWidth)
    , bandHeight_(bandHeight)
    , cellScale_(1.0f / static_cast<float>(cellWidth)) {
    ZT_ASSERT(cellWidth >= 1 && bandHeight >= 1,
              "renderer cells of " + std::to_string(cellWidth) + " x " + std::to_string(bandHeight));
}

void TransformedImageRenderer::teardown() {
    // A borrowed source carries no reference of the renderer's, so only an owned one is released.
    if (ownsSource_) RefCountedObject::free(source_);
    source_ = nullptr;
    RefCountedObject::teardown();
}

bool TransformedImageRenderer::prepareKernels() {
    sourceRect_ = {0, 0, sourceSize_.width, sourceSize_.height};
    // Without a source the size is empty, so this return also keeps the null source_ from being
    // read below.
    if (sourceRect_.isEmpty()) return false;
    // A bilinear sample also reads the pixel to the right and the row below, so the last column
    // and row are left out: a 10 x 8 picture gives 9 x 7, and a picture one pixel wide has no
    // interior.
    interiorRect_ = {0, 0, sourceSize_.width - 1, sourceSize_.height - 1};
    const int32_t level = input_.level;
    if (source_->format() == bgr24Format) {
        fastRect_ = level > 254 ? interiorRect_ : emptyRect;
        borderKernel_ = level > 254 ? borderCopy24 : level >= 1 ? borderBlend24 : drawNothing;
        interiorKernel_ = fastKernel_ = level > 254 ? interiorCopy24 : interiorBlend24;
    } else if (source_->format() == bgra32Format) {
        fastRect_ = emptyRect;
        borderKernel_ = level > 254 ? borderFull32 : level >= 1 ? borderLevel32 : drawNothing;
        interiorKernel_ = level == 255 ? interiorFull32 : interiorLevel32;
        // No kernel is needed: fastRect_ is empty here, so prepare marks no span as spanFast.
        fastKernel_ = nullptr;
    } else {
        ZT_FAIL("transformed picture of format " + source_->format()->name());
    }
    return true;
}

void TransformedImageRenderer::render(RowImage* target) {
    if (!prepared_) return;
    ZT_ASSERT(target && target->bytesPerPixel() == 3, "transformed pictures draw into 24-bit targets");
    ZT_ASSERT(target->width() >= clip_.right && target->height() >= clip_.bottom,
              "target of " + std::to_string(target->width()) + " x " + std::to_string(target->height()) +
                  " smaller than the clip");
    // The counts bound both loops, not the vector sizes, because bands_ and spans may hold stale
    // entries from a larger preparation.
    for (int32_t b = 0; b < bandCount_; ++b) {
        const Band& band = bands_[static_cast<std::size_t>(b)];
        for (int32_t k = 0; k < band.cellCount; ++k) {
            const Span& span = band.spans[static_cast<std::size_t>(k)];
            switch (span.spanClass) {
            case spanNothing:
                break;
            case spanBorder:
                borderKernel_(input_, span, target);
                break;
            case spanInterior:
                interiorKernel_(input_, span, target);
                break;
            case spanFast:
                fastKernel_(input_, span, target);
                break;
            default:
                ZT_FAIL("span class " + std::to_string(span.spanClass));
            }
        }
    }
}

bool TransformedImageRenderer::setSource(RowImage* picture, bool owns) {
    ZT_ASSERT(picture && (picture->format() == bgr24Format || picture->format() == bgra32Format),
              "transformed picture of another format than bgr24 or bgra32");
    ZT_ASSERT(picture->width() <= maxTransformedSourceSide && picture->height() <= maxTransformedSourceSide,
              "transformed picture of " + std::to_string(picture->width()) + " x " + std::to_string(picture->height()));
    // The new reference is taken before the old one is released, so setting the same owned picture
    // again cannot destroy it in between.
    if (owns) picture->addRef();
    if (ownsSource_) RefCountedObject::free(source_);
    // The old spans hold positions in the previous picture; with no bands left, render skips them
    // even while prepared_ is still true.
    bandCount_ = 0;
    source_ = picture;
    ownsSource_ = owns;
    sourceSize_ = picture->size();
    input_.source = picture;
    return prepareKernels();
}

void TransformedImageRenderer::setOpacityLevel(int32_t level) {
    input_.level = std::clamp(level, 0, 255);
}

void TransformedImageRenderer::prepare(const Rect& clip, Vec2 origin, Vec2 axisU, Vec2 axisV) {
    ZT_ASSERT(clip.left >= 0 && clip.top >= 0,
              "transform clip at " + std::to_string(clip.left) + ", " + std::to_string(clip.top));
    // Cleared first, so that each early return below leaves render with nothing to draw.
    prepared_ = false;
    if (!equalVec2(origin, basis_.origin) || !equalVec2(axisU, basis_.axisU) || !equalVec2(axisV, basis_.axisV)) {
        ++basisRevision_;
        basisInvertible_ = initAffineBasis2(basis_, origin, axisU, axisV);
        if (basisInvertible_) {
            // The origin maps to source position (0, 0), so the coordinates of the point one pixel
            // to its right are the step itself. With axisU (2, 0) and axisV (0, 2) that is 0.5, or
            // 32768 in 16.16.
            input_.stepX = vec2ToFixed(basis2CoordinatesOf(basis_, offsetVec2(origin, 1, 0)));
            input_.stepY = vec2ToFixed(basis2CoordinatesOf(basis_, offsetVec2(origin, 0, 1)));
        }
    }
    // A singular mapping stays singular when it is asked for again.
    if (!basisInvertible_ || !prepareKernels()) {
        bandCount_ = 0;
        return;
    }

    // The picture's own corners bound the pixels whose centres map into it.
    Vec2 corners[4];
    mapCorners(basis_, sourceRect_, 0, corners);
    float minX = corners[0].x, minY = corners[0].y, maxX = corners[0].x, maxY = corners[0].y;
    for (const Vec2& corner : corners) {
        minX = minFloat(minX, corner.x);
        minY = minFloat(minY, corner.y);
        maxX = maxFloat(maxX, corner.x);
        maxY = maxFloat(maxY, corner.y);
    }
    // Truncation moves a negative minimum toward zero, which does not affect clip_: the requested
    // left and top are at least 0 and win the max.
    quadBounds_ = {truncateToInt32(minX), truncateToInt32(minY), ceilToInt32(maxX), ceilToInt32(maxY)};
    clip_ = {std::max(clip.left, quadBounds_.left), std::max(clip.top, quadBounds_.top),
             std::min(clip.right, quadBounds_.right), std::min(clip.bottom, quadBounds_.bottom)};
    if (clip_.isEmpty()) {
        bandCount_ = 0;
        return;
    }

    // With bands of 16 rows and a clip of rows 20..49, the first band is 1 and the last is 49 / 16
    // = 3, which makes three bands.
    firstBand_ = clip_.top / bandHeight_;
    bandCount_ = (clip_.bottom - 1) / bandHeight_ + 1 - firstBand_;
    if (bands_.size() < static_cast<std::size_t>(bandCount_)) bands_.resize(static_cast<std::size_t>(bandCount_));
    for (int32_t b = firstBand_; b < firstBand_ + bandCount_; ++b) {
        float ya, yb;
        bandRows(b, bandHeight_, ya, yb);
        // The mapped picture is convex, so the union of its edges' intervals is the full x extent
        // it covers in the band.
        bool reached = false;
        SpanInterval extent{0, 0};
        for (int32_t e = 0; e < 4; ++e) {
            SpanInterval interval;
            if (!edgeSpanInRows(corners[e], corners[(e + 1) % 4], ya, yb, interval)) continue;
            extent =
                reached ? SpanInterval{minFloat(extent.lo, interval.lo), maxFloat(extent.hi, interval.hi)} : interval;
            reached = true;
        }
        const float lo = maxFloat(extent.lo, static_cast<float>(clip_.left));
        const float hi = minFloat(extent.hi, static_cast<float>(clip_.right));
        // Rounding outward keeps partly covered cells: with cells 16 wide, lo 20 and hi 50 give
        // 1.25 and 3.125, so cells 1 to 3 are built. A band without cells still needs its record
        // reset.
        if (!reached || hi < lo)
            buildBand(b, 0, 0);
        else
            buildBand(b, truncateToInt32(lo * cellScale_), ceilToInt32(hi * cellScale_));
    }

    // buildBand must have run for all bands by now, since it resets every span to spanBorder. The
    // fast pass comes last so that it overrides the interior class where both regions apply.
    if (!interiorRect_.isEmpty()) classifyRegion(interiorRect_, spanInterior);
    if (!fastRect_.isEmpty()) classifyRegion(fastRect_, spanFast);
    prepared_ = true;
}

void TransformedImageRenderer::buildBand(int32_t band, int32_t firstCell, int32_t endCell) {
    Band& record = bandAt(band);
    record.firstCell = firstCell;
    record.cellCount = endCell - firstCell;
    if (record.spans.size() < static_cast<std::size_t>(record.cellCount))
        record.spans.resize(static_cast<std::size_t>(record.cellCount));
    const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(clip_.top, int64_t(band) * bandHeight_));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t(band + 1) * bandHeight_, clip_.bottom));
    for (int32_t k = firstCell; k < endCell; ++k) {
        Span& span = record.spans[static_cast<std::size_t>(k - firstCell)];
        const int64_t cellLeft = int64_t(k) * cellWidth_;
        // The first and last cells are cut to the clip, and the source position below is taken at
        // the cut x0: with a clip starting at 20, the cell of columns 16..31 starts at 20.
        span.x0 = static_cast<int32_t>(std::max<int64_t>(cellLeft, clip_.left));
        span.x1 = static_cast<int32_t>(std::min<int64_t>(cellLeft + cellWidth_, clip_.right));
        span.y0 = y0;
        span.y1 = y1;
        // Taking half off the centre puts whole numbers on source pixel centres: under an identity
        // mapping target pixel 7 has its centre at 7.5 and gets u = 7. Each span starts from its
        // own computed position, so rounding in the fixed-point steps does not build up across
        // spans.
        const Vec2 centre =
            basis2CoordinatesOf(basis_, {static_cast<float>(span.x0) + 0.5f, static_cast<float>(span.y0) + 0.5f});
        span.u = centre.x - 0.5f;
        span.v = centre.y - 0.5f;
        const FixedVec2 fixed = vec2ToFixed({span.u, span.v});
        span.fu = fixed.x;
        span.fv = fixed.y;
        span.spanClass = spanBorder;
    }
}

// Gives spanClass to the cells that lie inside the mapped region over the full height of their
// band. In the order of mapCorners, downward edges bound the region on the right and upward edges
// on the left. A mirroring mapping swaps these roles, so left is not below right and the spans
// stay checked.
void TransformedImageRenderer::classifyRegion(const Rect& region, int32_t spanClass) {
    // The region holds pixels: its corners are taken at their centres.
    Vec2 corners[4];
    mapCorners(basis_, region, 0.5f, corners);
    for (int32_t b = firstBand_; b < firstBand_ + bandCount_; ++b) {
        float ya, yb;
        bandRows(b, bandHeight_, ya, yb);
        float left = classifyLeftStart, right = classifyRightStart;
        bool downward = false, upward = false, horizontal = false;
        for (int32_t e = 0; e < 4; ++e) {
            SpanInterval interval;
            switch (edgeSpanInRows(corners[e], corners[(e + 1) % 4], ya, yb, interval)) {
            case 1:
                // The smallest x of a right-hand edge within the band is the limit that holds for
                // all its rows; the left side takes the largest x likewise.
                right = minFloat(right, interval.lo);
                downward = true;
                break;
            case 2:
                left = maxFloat(left, interval.hi);
                upward = true;
                break;
            case 3:
                // The region begins or ends inside this band, so some of its rows lie outside and
                // no cell can qualify.
                horizontal = true;
                break;
            default:
                break;
            }
        }
        // A band bounded on one side only keeps its border spans: a corner exactly on the band's
        // top line reaches it through a slanted edge, while the vertical edge that meets that
        // corner counts only strictly inside the rows.
        if (horizontal || !downward || !upward || !(left < right)) continue;
        Band& band = bandAt(b);
        // Rounding goes inward, so only whole cells qualify: with cells 16 wide, left 20 and right
        // 70 give cells 2 and 3, columns 32..63. The limits from the band keep the index within
        // its spans.
        const int32_t first = std::max(ceilToInt32(left * cellScale_), band.firstCell);
        const int32_t end = std::min(truncateToInt32(right * cellScale_), band.firstCell + band.cellCount);
        for (int32_t k = first; k < end; ++k)
            band.spans[static_cast<std::size_t>(k - band.firstCell)].spanClass = spanClass;
    }
}

} // namespace zt
