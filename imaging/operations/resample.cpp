/*
 * Scales a picture by blending two source rows into a buffer and then resampling that row across
 * into the target, one target row at a time. resampleImage checks the pair and picks a worker by
 * depth; resampleRows chooses the horizontal kernel, and resamplePass runs both steps with taps
 * from buildTaps. The vertical blend goes through rowLerpHook, so startResampleModule must run
 * before any scaling and stopResampleModule after the last.
 */
#include "imaging/operations/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/core/assert.h"
#include "imaging/operations/resample_kernels.h"

namespace zt {

// Null outside the span between start and stop; resamplePass calls it without a test.
RowLerp rowLerpHook = nullptr;

namespace {

using HorizontalKernel = PixelLerp;

// a + floor(w x (b - a) / 256) per channel; 32-bit pixels go through resampleKernels.
template <int N> void lerpKernel(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count) {
    for (int32_t n = 0; n < count; ++n, out += N) {
        const uint8_t* p = source + static_cast<intptr_t>(taps[n].tapIndex) * N;
        // The weights add up to 256, so a sum is at most 255 x 256 and its high byte is the
        // result. The right neighbour is read even at weight 0, so it must exist in memory.
        uint32_t w = static_cast<uint32_t>(taps[n].tapWeight), iw = 256 - w;
        for (int c = 0; c < N; ++c) out[c] = static_cast<uint8_t>((p[c] * iw + p[N + c] * w) >> 8);
    }
}

template <> void lerpKernel<4>(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count) {
    resampleKernels(hostSimdLevel()).lerp32(out, source, taps, count);
}

template <int N> void copyKernel(uint8_t* out, const uint8_t* source, const ResampleTap*, int32_t count) {
    std::memcpy(out, source, static_cast<std::size_t>(count) * N);
}

// For a source one pixel wide: that pixel is repeated and the taps are ignored.
template <int N> void fillKernel(uint8_t* out, const uint8_t* source, const ResampleTap*, int32_t count) {
    for (int32_t n = 0; n < count; ++n, out += N) std::memcpy(out, source, N);
}

// Scratch space shared by the passes of one resampling. The taps stay valid while both widths
// match the recorded ones; -1 forces the first build.
struct ResampleContext {
    std::vector<uint8_t> buffer;
    std::vector<ResampleTap> taps;
    int32_t tapsDst = -1;
    int32_t tapsSrc = -1;
};

void resamplePass(ResampleContext& context, const ImageRowAccess& dst, const ImageRowAccess& src,
                  HorizontalKernel kernel) {
    if (dst.width < 1 || dst.height < 1 || src.width < 1 || src.height < 1) return;
    int32_t rowBytes = src.bytesPerPixel() * src.width;
    // A one-pixel-wide row is read with a right neighbour of weight 0, which must exist.
    std::size_t need = static_cast<std::size_t>(src.width == 1 ? 2 * rowBytes : rowBytes);
    if (context.buffer.size() < need) context.buffer.assign(need, 0);
    if (context.tapsDst != dst.width || context.tapsSrc != src.width) {
        buildTaps(context.taps, dst.width, src.width);
        context.tapsDst = dst.width;
        context.tapsSrc = src.width;
    }
    uint8_t* buffer = context.buffer.data();
    const ResampleTap* taps = context.taps.data();
    double vstep = dst.height < 2 ? 0.0 : static_cast<double>(src.height - 1) / (dst.height - 1);
    for (int32_t n = 0; n < dst.height; ++n) {
        // The first target row has already left the only source row in the buffer, so later ones
        // skip the vertical step.
        if (n > 0 && src.height == 1) {
            kernel(dst.rows[n], buffer, taps, dst.width);
            continue;
        }
        double pos = n * vstep;
        // Limits j to the last row should the floating-point product land beyond it. A fraction
        // just under 1 can round to weight 256, which takes the next row alone.
        int32_t j = std::min(static_cast<int32_t>(pos), src.height - 1);
        auto w = static_cast<int32_t>(std::rint((pos - j) * 256));
        // Weight 0 normally reads the source row directly. A single row still goes through the
        // buffer for reuse by later target rows, and a single column because the buffer has room
        // for the right neighbour.
        if (w > 0 || src.height == 1 || src.width == 1) {
            rowLerpHook(buffer, src.rows[std::min(j + 1, src.height - 1)], src.rows[j], rowBytes, w);
            kernel(dst.rows[n], buffer, taps, dst.width);
        } else {
            kernel(dst.rows[n], src.rows[j], taps, dst.width);
        }
    }
}

template <int N> void resampleRows(const ImageRowAccess& dst, const ImageRowAccess& src, int32_t lowBits) {
    for (const ImageRowAccess* side : {&dst, &src})
        ZT_ASSERT(side->bitsPerPixel >= lowBits && side->bitsPerPixel <= 8 * N,
                  "resampling " + std::to_string(side->bitsPerPixel) + " bits per pixel as " + std::to_string(8 * N));
    ZT_ASSERT(src.width <= maxResampleSourceWidth, "resampling a source wider than the taps reach");
    ResampleContext context;
    if (src.height == 1) {
        // One resampled row, then repeated into every target row.
        std::vector<uint8_t> row(static_cast<std::size_t>(std::max(dst.width, 0)) * N);
        // A one-row picture over the local bytes, so that the second pass can take it as a source;
        // row must outlive both passes.
        ImageRowAccess temp{dst.width, 1, src.bitsPerPixel, {row.data()}};
        resamplePass(context, temp, src, lerpKernel<N>);
        resamplePass(context, dst, temp, copyKernel<N>);
        return;
    }
    // Equal widths need no interpolation, so rows are copied whole; this is tested first and also
    // covers one column to one column.
    HorizontalKernel kernel = dst.width == src.width ? copyKernel<N> : src.width == 1 ? fillKernel<N> : lerpKernel<N>;
    resamplePass(context, dst, src, kernel);
}

} // namespace

void buildTaps(std::vector<ResampleTap>& taps, int32_t dstCount, int32_t srcCount) {
    taps.resize(std::max(dstCount, 0));
    // Four targets over three sources step by 2/3: positions 0, 0.67 and 1.33 give index and
    // weight (0, 0), (0, 171) and (1, 85).
    double step = dstCount < 2 ? 0.0 : static_cast<double>(srcCount - 1) / (dstCount - 1);
    for (int32_t i = 0; i < dstCount; ++i) {
        double pos = i * step;
        double whole = std::trunc(pos);
        taps[i] = {static_cast<uint16_t>(whole), static_cast<int16_t>(std::rint((pos - whole) * 256))};
    }
    // The last source pixel is reached as a right neighbour at full weight, since index srcCount -
    // 1 would read one pixel beyond the row. A single target pixel therefore takes the last source
    // column, whereas a single target row takes the first source row.
    if (srcCount > 1 && dstCount > 0) taps[dstCount - 1] = {static_cast<uint16_t>(srcCount - 2), 256};
}

void packedRowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight) {
    resampleKernels(hostSimdLevel()).rowLerp(out, next, row, count, weight);
}

void resampleRows8(const ImageRowAccess& dst, const ImageRowAccess& src) {
    resampleRows<1>(dst, src, 1);
}
void resampleRows24(const ImageRowAccess& dst, const ImageRowAccess& src) {
    resampleRows<3>(dst, src, 17);
}
void resampleRows32(const ImageRowAccess& dst, const ImageRowAccess& src) {
    resampleRows<4>(dst, src, 25);
}

bool resampleImage(Image* dst, Image* src) {
    if (!dst || !src || dst->format() != src->format() || src->width() > maxResampleSourceWidth) return false;
    ImageRowAccess d, s;
    if (!d.init(dst) || !s.init(src)) return false;
    // The kernels blend whole bytes as channels, so depths that pack channels across bytes, such
    // as 16 bits, are refused.
    switch (src->format()->bitsPerPixel()) {
    case 8:
        resampleRows8(d, s);
        return true;
    case 24:
        resampleRows24(d, s);
        return true;
    case 32:
        resampleRows32(d, s);
        return true;
    default:
        return false;
    }
}

void startResampleModule() {
    rowLerpHook = packedRowLerp;
}

void stopResampleModule() {
    rowLerpHook = nullptr;
}

} // namespace zt
