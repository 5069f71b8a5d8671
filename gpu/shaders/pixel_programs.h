#pragma once
// The pixel-shader programs of the scene view: their built-in code (GLSL behind the Direct3D
// substitute's prelude, embedded in the program as resources), their indices and fixed names.
// The table is filled by two modules, entries 0..11 and 12..18, each freeing its part at its end.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace zt {

// Indices into the table.
namespace pixelProgram {
constexpr int32_t layerFilter = 0;
constexpr int32_t blurHorizontal = 1;
constexpr int32_t blurVertical = 2;
constexpr int32_t blurMix = 3;
constexpr int32_t crossFade = 4;
constexpr int32_t premultipliedTexture = 5;
constexpr int32_t auxiliaryMode1 = 6;
constexpr int32_t auxiliaryMode2 = 7;
constexpr int32_t auxiliaryMode1Premultiplied = 8;
constexpr int32_t auxiliaryMode2Premultiplied = 9;
constexpr int32_t accumulation = 10;
constexpr int32_t copy = 12;
constexpr int32_t yuv = 13;
constexpr int32_t yuvField = 14;
constexpr int32_t yuvMasked = 15;
constexpr int32_t yuvFieldMasked = 16;
} // namespace pixelProgram

// The code of entry index (0..18); empty for the unused entries 11, 17 and 18 and before the
// modules started.
const Bytes& builtInShaderCode(int32_t index);
// The fixed name an entry's override source and compiled output are found by; empty for the
// unused entries.
String pixelProgramName(int32_t index);

void startPixelProgramsModule();
void stopPixelProgramsModule();
void startPixelProgramsSecondModule();
void stopPixelProgramsSecondModule();

} // namespace zt
