#pragma once
// Bilinear samples of 24- and 32-bit pictures at 16.16 positions. A position is the source
// coordinate minus one half, so that pixel centres sit at integers: the integer part is the first
// sample's column (or row) and the low 16 bits the weight of the next one. The checked samplers
// refuse positions whose nearest pixel lies outside the picture and clamp the pairs at its edges;
// the unchecked ones read the four pixels directly and serve cells known to lie inside.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "drawing/geometry/fixed_point.h"
#include "imaging/pictures/row_image.h"

namespace zt {

// The weights of the four samples (left, right, lower left, lower right): they sum to 0x10000.
struct BilinearWeights {
    uint32_t w00;
    uint32_t w10;
    uint32_t w01;
    uint32_t w11;
};

inline BilinearWeights bilinearWeights(int32_t fu, int32_t fv) {
    const uint32_t fx = static_cast<uint32_t>(fu) & 0xFFFF;
    const uint32_t fy = static_cast<uint32_t>(fv) & 0xFFFF;
    const uint32_t fxy = (fx * fy) >> 16;
    return {0x10000 - fx - fy + fxy, fx - fxy, fy - fxy, fxy};
}

// A sample's channels in memory order (blue, green, red, then alpha).
template <int Channels> struct Sample { uint32_t c[Channels]; };

// Calls f(std::integral_constant<int, c>) for every channel c: the channels spelt out, so that
// each stays in a register.
template <int Channels, typename F> inline void forEachChannel(F f) {
    [&]<int... c>(std::integer_sequence<int, c...>) {
        (f(std::integral_constant<int, c>()), ...);
    }
    (std::make_integer_sequence<int, Channels>());
}

// The channels of the four pixels p00 (upper left), p10 (its right neighbour), p01 and p11 (the
// row below) by their weights; the weighted sums are truncated.
template <int Channels>
inline Sample<Channels> blendSamples(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11,
                                     const BilinearWeights& w) {
    Sample<Channels> out;
    forEachChannel<Channels>(
        [&](auto c) { out.c[c] = (p00[c] * w.w00 + p10[c] * w.w10 + p01[c] * w.w01 + p11[c] * w.w11) >> 16; });
    return out;
}

// The sample pair along one axis of a picture n pixels long, for a position whose nearest pixel
// is inside: the pixel at or below the position and the next one, both clamped to the picture.
inline void clampedPair(int32_t position, int32_t n, int32_t& first, int32_t& second) {
    first = position >> 16;
    if (first < 0) {
        first = second = 0;
    } else if (first + 1 < n) {
        second = first + 1;
    } else {
        first = first < n - 1 ? first : n - 1;
        second = n - 1;
    }
}

// The pixel nearest the position, as an unsigned value: negative positions compare as large.
inline uint32_t nearestPixel(int32_t position) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(position) + 0x8000) >> 16);
}

template <int Channels> inline bool sampleBilinearChecked(const RowImage& source, FixedVec2 at, Sample<Channels>& out) {
    if (nearestPixel(at.x) >= static_cast<uint32_t>(source.width()) ||
        nearestPixel(at.y) >= static_cast<uint32_t>(source.height()))
        return false;
    int32_t i0, i1, j0, j1;
    clampedPair(at.x, source.width(), i0, i1);
    clampedPair(at.y, source.height(), j0, j1);
    const uint8_t* upper = source.row(j0);
    const uint8_t* lower = source.row(j1);
    out = blendSamples<Channels>(upper + i0 * Channels, upper + i1 * Channels, lower + i0 * Channels,
                                 lower + i1 * Channels, bilinearWeights(at.x, at.y));
    return true;
}

// Three channels (blue, green, red); false when the nearest pixel lies outside the picture.
inline bool sampleBilinear24(const RowImage& source, FixedVec2 at, Sample<3>& out) {
    return sampleBilinearChecked<3>(source, at, out);
}

// Four channels, alpha last; false also when the sampled alpha is 0.
inline bool sampleBilinear32(const RowImage& source, FixedVec2 at, Sample<4>& out) {
    return sampleBilinearChecked<4>(source, at, out) && out.c[3] != 0;
}

// The four pixels at and after the position's integer parts, read without checks: rows holds
// the picture's row starts.
template <int Channels> inline Sample<Channels> sampleBilinearUnchecked(uint8_t* const* rows, FixedVec2 at) {
    const int32_t i = at.x >> 16, j = at.y >> 16;
    const uint8_t* upper = rows[j] + i * Channels;
    const uint8_t* lower = rows[j + 1] + i * Channels;
    return blendSamples<Channels>(upper, upper + Channels, lower, lower + Channels, bilinearWeights(at.x, at.y));
}

} // namespace zt
