/*
 * Converts attenuation to amplitude, with a true zero at DSBVOLUME_MIN instead of 0.00001.
 */
#include "host/dsound/mixing/volume.h"

#include <cmath>

#include "host/dsound/dsound.h"

namespace host::dsound {

float gainFromVolume(int32_t volume) {
    if (volume <= DSBVOLUME_MIN) return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

} // namespace host::dsound
