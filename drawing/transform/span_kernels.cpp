#include "drawing/transform/span_kernels.h"

#include "drawing/transform/bilinear_sampling.h"

namespace zt {

namespace {

// Calls draw(pixel, position) for every target pixel of the span with its 16.16 source position.
// Positions wrap in 32 bits; the samplers refuse the ones that land outside the picture.
// Everything is read into locals first: the byte stores may alias any of it.
template <typename Draw> inline void walkSpan(const KernelInput& input, const Span& span, RowImage* target, Draw draw) {
    const uint32_t stepU = static_cast<uint32_t>(input.stepX.x), stepV = static_cast<uint32_t>(input.stepX.y);
    const uint32_t rowStepU = static_cast<uint32_t>(input.stepY.x), rowStepV = static_cast<uint32_t>(input.stepY.y);
    const int32_t width = span.x1 - span.x0, y0 = span.y0, y1 = span.y1;
    const intptr_t offset = static_cast<intptr_t>(span.x0) * 3;
    uint8_t* const* rows = target->rows();
    uint32_t rowU = static_cast<uint32_t>(span.fu), rowV = static_cast<uint32_t>(span.fv);
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* pixel = rows[y] + offset;
        uint32_t u = rowU, v = rowV;
        for (int32_t x = 0; x < width; ++x, pixel += 3) {
            draw(pixel, FixedVec2{static_cast<int32_t>(u), static_cast<int32_t>(v)});
            u += stepU;
            v += stepV;
        }
        rowU += rowStepU;
        rowV += rowStepV;
    }
}

template <int Channels> inline void copy3(uint8_t* pixel, const Sample<Channels>& sample) {
    forEachChannel<3>([&](auto c) { pixel[c] = static_cast<uint8_t>(sample.c[c]); });
}

// c + weight x (s - c) / 256, the division truncating toward zero.
inline void blendTruncated(uint8_t* pixel, const Sample<3>& sample, int32_t weight) {
    forEachChannel<3>([&](auto c) {
        pixel[c] = static_cast<uint8_t>(pixel[c] + weight * (static_cast<int32_t>(sample.c[c]) - pixel[c]) / 256);
    });
}

// The same, the division flooring.
template <int Channels> inline void blendFloored(uint8_t* pixel, const Sample<Channels>& sample, int32_t weight) {
    forEachChannel<3>([&](auto c) {
        pixel[c] = static_cast<uint8_t>(pixel[c] + ((weight * (static_cast<int32_t>(sample.c[c]) - pixel[c])) >> 8));
    });
}

// A 32-bit sample at full level: opaque samples are copied, the others blended by their alpha.
inline void drawFull32(uint8_t* pixel, const Sample<4>& sample) {
    if (sample.c[3] == 255)
        copy3(pixel, sample);
    else
        blendFloored(pixel, sample, static_cast<int32_t>(sample.c[3]));
}

// A 32-bit sample at a level below 255: opaque samples weigh the level, the others their alpha
// scaled by it.
inline void drawLevel32(uint8_t* pixel, const Sample<4>& sample, int32_t level) {
    const int32_t alpha = static_cast<int32_t>(sample.c[3]);
    blendFloored(pixel, sample, alpha == 255 ? level : (level * alpha) >> 8);
}

inline bool sampleChecked(const RowImage& source, FixedVec2 at, Sample<3>& out) {
    return sampleBilinear24(source, at, out);
}
inline bool sampleChecked(const RowImage& source, FixedVec2 at, Sample<4>& out) {
    return sampleBilinear32(source, at, out);
}

// draw(pixel, sample) for every pixel of the span whose sample is taken.
template <int Channels, typename Draw>
inline void drawChecked(const KernelInput& input, const Span& span, RowImage* target, Draw draw) {
    const RowImage& source = *input.source;
    walkSpan(input, span, target, [&](uint8_t* pixel, FixedVec2 at) {
        Sample<Channels> sample;
        if (sampleChecked(source, at, sample)) draw(pixel, sample);
    });
}

// draw(pixel, sample) for every pixel of the span, sampled without checks.
template <int Channels, typename Draw>
inline void drawUnchecked(const KernelInput& input, const Span& span, RowImage* target, Draw draw) {
    uint8_t* const* rows = input.source->rows();
    walkSpan(input, span, target,
             [&](uint8_t* pixel, FixedVec2 at) { draw(pixel, sampleBilinearUnchecked<Channels>(rows, at)); });
}

} // namespace

// Each kernel is one loop with its sampler and blend inlined.
void drawNothing(const KernelInput&, const Span&, RowImage*) {}

[[gnu::flatten]] void borderCopy24(const KernelInput& input, const Span& span, RowImage* target) {
    drawChecked<3>(input, span, target, [](uint8_t* pixel, const Sample<3>& s) { copy3(pixel, s); });
}

[[gnu::flatten]] void borderBlend24(const KernelInput& input, const Span& span, RowImage* target) {
    const int32_t level = input.level;
    drawChecked<3>(input, span, target, [=](uint8_t* pixel, const Sample<3>& s) { blendTruncated(pixel, s, level); });
}

[[gnu::flatten]] void borderFull32(const KernelInput& input, const Span& span, RowImage* target) {
    drawChecked<4>(input, span, target, [](uint8_t* pixel, const Sample<4>& s) { drawFull32(pixel, s); });
}

[[gnu::flatten]] void borderLevel32(const KernelInput& input, const Span& span, RowImage* target) {
    const int32_t level = input.level;
    drawChecked<4>(input, span, target, [=](uint8_t* pixel, const Sample<4>& s) { drawLevel32(pixel, s, level); });
}

[[gnu::flatten]] void interiorCopy24(const KernelInput& input, const Span& span, RowImage* target) {
    drawUnchecked<3>(input, span, target, [](uint8_t* pixel, const Sample<3>& s) { copy3(pixel, s); });
}

[[gnu::flatten]] void interiorBlend24(const KernelInput& input, const Span& span, RowImage* target) {
    const int32_t level = input.level;
    drawUnchecked<3>(input, span, target, [=](uint8_t* pixel, const Sample<3>& s) { blendFloored(pixel, s, level); });
}

[[gnu::flatten]] void interiorFull32(const KernelInput& input, const Span& span, RowImage* target) {
    drawUnchecked<4>(input, span, target, [](uint8_t* pixel, const Sample<4>& s) { drawFull32(pixel, s); });
}

[[gnu::flatten]] void interiorLevel32(const KernelInput& input, const Span& span, RowImage* target) {
    const int32_t level = input.level;
    drawUnchecked<4>(input, span, target, [=](uint8_t* pixel, const Sample<4>& s) { drawLevel32(pixel, s, level); });
}

} // namespace zt
