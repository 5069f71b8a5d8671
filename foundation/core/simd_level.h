#pragma once
// The instruction-set levels that wide kernels are chosen by at run time. The program is built
// for baseline x86-64, where SSE2 is always present; wider kernels carry their own target
// attribute and run only where the processor reports the extension.
#include <cstdint>
#include <vector>

namespace zt {

enum class SimdLevel : uint8_t { portable, sse2, ssse3, avx2 };

// The widest level this processor runs: avx2 where it has AVX2, ssse3 where it has SSSE3, sse2
// on other x86-64 processors, portable elsewhere. Each level includes the ones before it.
SimdLevel hostSimdLevel();
// Every level up to hostSimdLevel(), narrowest first: the paths a test compares bit for bit.
std::vector<SimdLevel> runnableSimdLevels();
// "portable", "sse2", "ssse3" or "avx2", for test traces.
const char* simdLevelName(SimdLevel level);

} // namespace zt
