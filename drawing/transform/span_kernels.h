#pragma once
// The kernels that draw one span (a block of target pixels) of a transformed picture into a
// 24-bit target: each walks the span's rows from the span's 16.16 source position, adding the
// row step per row and the column step per pixel, and writes every sample by the rule of its
// source format and opacity level.
#include <cstdint>

#include "drawing/geometry/fixed_point.h"
#include "imaging/pictures/row_image.h"

namespace zt {

// What draws a span: nothing, the checked border kernel, the unchecked interior kernel, or the
// fast kernel (opaque 24-bit copies).
constexpr int32_t spanNothing = 0;
constexpr int32_t spanBorder = 1;
constexpr int32_t spanInterior = 2;
constexpr int32_t spanFast = 3;

// One block of the target: x0..x1 - 1 by y0..y1 - 1, and the source position of the centre of
// its first pixel minus one half, as floats (u, v) and in 16.16 (fu, fv).
struct Span {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    float u = 0;
    float v = 0;
    int32_t fu = 0;
    int32_t fv = 0;
    int32_t spanClass = spanNothing;
};

// What every kernel reads besides its span.
struct KernelInput {
    const RowImage* source = nullptr;
    // 0..255.
    int32_t level = 255;
    // The source step of one target pixel to the right, and of one target row down.
    FixedVec2 stepX;
    FixedVec2 stepY;
};

using SpanKernel = void (*)(const KernelInput& input, const Span& span, RowImage* target);

// Checked kernels for the spans at the picture's edges: samples whose nearest pixel lies outside
// the picture leave their target pixels alone. The 24-bit blend truncates toward zero.
void drawNothing(const KernelInput& input, const Span& span, RowImage* target);
void borderCopy24(const KernelInput& input, const Span& span, RowImage* target);
void borderBlend24(const KernelInput& input, const Span& span, RowImage* target);
void borderFull32(const KernelInput& input, const Span& span, RowImage* target);
void borderLevel32(const KernelInput& input, const Span& span, RowImage* target);

// Unchecked kernels for spans wholly where all four samples exist; every blend floors.
void interiorCopy24(const KernelInput& input, const Span& span, RowImage* target);
void interiorBlend24(const KernelInput& input, const Span& span, RowImage* target);
void interiorFull32(const KernelInput& input, const Span& span, RowImage* target);
void interiorLevel32(const KernelInput& input, const Span& span, RowImage* target);

} // namespace zt
