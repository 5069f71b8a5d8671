/*
 * Picks the widest kernel level the processor supports and derives the list of runnable levels
 * from it.
 */
#include "foundation/core/simd_level.h"

namespace zt {

SimdLevel hostSimdLevel() {
#if defined(__SSE2__)
    // Tested widest first, so a processor with both AVX2 and SSSE3 gets avx2. The static keeps the
    // first answer for later calls.
    static const SimdLevel level = __builtin_cpu_supports("avx2")    ? SimdLevel::avx2
                                   : __builtin_cpu_supports("ssse3") ? SimdLevel::ssse3
                                                                     : SimdLevel::sse2;
    return level;
#else
    return SimdLevel::portable;
#endif
}

std::vector<SimdLevel> runnableSimdLevels() {
    std::vector<SimdLevel> levels;
    // Relies on the enumerators' ascending order: an ssse3 host gets portable, sse2 and ssse3.
    for (auto level : {SimdLevel::portable, SimdLevel::sse2, SimdLevel::ssse3, SimdLevel::avx2})
        if (level <= hostSimdLevel()) levels.push_back(level);
    return levels;
}

const char* simdLevelName(SimdLevel level) {
    switch (level) {
    case SimdLevel::sse2:
        return "sse2";
    case SimdLevel::ssse3:
        return "ssse3";
    case SimdLevel::avx2:
        return "avx2";
    default:
        return "portable";
    }
}

} // namespace zt
