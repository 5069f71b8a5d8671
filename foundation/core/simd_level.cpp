#include "foundation/core/simd_level.h"

namespace zt {

SimdLevel hostSimdLevel() {
#if defined(__SSE2__)
    static const SimdLevel level = __builtin_cpu_supports("avx2") ? SimdLevel::avx2 : SimdLevel::sse2;
    return level;
#else
    return SimdLevel::portable;
#endif
}

std::vector<SimdLevel> runnableSimdLevels() {
    std::vector<SimdLevel> levels;
    for (auto level : {SimdLevel::portable, SimdLevel::sse2, SimdLevel::avx2})
        if (level <= hostSimdLevel()) levels.push_back(level);
    return levels;
}

} // namespace zt
