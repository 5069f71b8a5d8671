#include "media/audio/format/wave_format.h"

#include <cstring>

namespace zt {

WaveFormat pcmWaveFormat(uint32_t samplesPerSec, uint16_t channels, uint16_t bitsPerSample) {
    WaveFormat format{};
    format.formatTag = waveFormatPcm;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    format.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    format.avgBytesPerSec = format.blockAlign * samplesPerSec;
    format.bitsPerSample = bitsPerSample;
    format.extraSize = 0;
    return format;
}

bool sameWaveFormat(const WaveFormat& a, const WaveFormat& b) {
    return std::memcmp(&a, &b, sizeof(WaveFormat)) == 0;
}

WaveFormat playedWaveFormat(const WaveFormat& source) {
    if (source.formatTag == waveFormatPcm && source.bitsPerSample != 24 && source.bitsPerSample != 32) return source;
    return pcmWaveFormat(source.samplesPerSec, source.channels, 16);
}

} // namespace zt
