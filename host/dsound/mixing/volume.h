#pragma once
// A buffer's volume in hundredths of a decibel as the factor the mixer scales it by.
#include <cstdint>

namespace host::dsound {

// 10^(volume / 2000): 0 is unity, -600 about 0.501; DSBVOLUME_MIN (-10000) and below are silence.
float gainFromVolume(int32_t volume);

} // namespace host::dsound
