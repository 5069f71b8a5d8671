#pragma once
// The two inner loops of resampling at each instruction-set level: the packed row blend (the
// vertical step) and the interpolating kernel of 32-bit pixels (the horizontal step). Every
// level writes exactly the bytes of the portable kernels; the wider ones do whole blocks and
// leave the rest of a row to the portable ones.
#include <cstdint>

#include "foundation/core/simd_level.h"
#include "imaging/operations/resample.h"

namespace zt {

// count target pixels of 4 bytes from source row through taps: each channel :=
// s[i] + floor(w x (s[i + 1] - s[i]) / 256).
using PixelLerp = void (*)(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count);

struct ResampleKernels {
    RowLerp rowLerp;
    PixelLerp lerp32;
};

// The kernels of a level the processor runs (see runnableSimdLevels); a wider one is an assertion.
const ResampleKernels& resampleKernels(SimdLevel level);

void portableRowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight);
void portableLerp32(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count);
#if defined(__SSE2__)
void sse2RowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight);
void sse2Lerp32(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count);
void avx2RowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight);
void avx2Lerp32(uint8_t* out, const uint8_t* source, const ResampleTap* taps, int32_t count);
#endif

} // namespace zt
