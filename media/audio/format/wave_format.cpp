/*
 * Builds, compares and checks wave format records, and derives the format a source is played in.
 * The check leans on the rest: playableWaveFormat asks playedWaveFormat for the output format and
 * sameWaveFormat whether that is the source unchanged, then bounds the byte rate that results. No
 * state is kept between calls.
 */
#include "media/audio/format/wave_format.h"

#include <cstring>

namespace zt {

namespace {

// The bounds of the played byte rate: the position clock divides by a hundredth of it, and the
// output buffer holds two seconds of it in 32 bits.
constexpr uint64_t minPlayedBytesPerSec = 100;
// Two seconds at 1 << 29 bytes come to 1 << 30, which a signed 32-bit size holds too.
constexpr uint64_t maxPlayedBytesPerSec = uint64_t{1} << 29;

} // namespace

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

bool playableWaveFormat(const WaveFormat& format) {
    if (format.channels == 0 || format.samplesPerSec == 0 || format.avgBytesPerSec == 0 || format.blockAlign == 0)
        return false;
    const uint16_t bits = format.bitsPerSample;
    if (format.formatTag == waveFormatPcm && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (format.formatTag == waveFormatIeeeFloat && bits != 32) return false;
    const bool asItIs = sameWaveFormat(playedWaveFormat(format), format);
    // A converted format's rate is worked out in 64 bits, since the 32-bit product in
    // pcmWaveFormat could wrap. For 24-bit stereo at 48000 Hz it is 48000 * 2 * 2 = 192000 bytes
    // per second.
    const uint64_t played = asItIs ? format.avgBytesPerSec : uint64_t{format.samplesPerSec} * format.channels * 2;
    return played >= minPlayedBytesPerSec && played <= maxPlayedBytesPerSec;
}

} // namespace zt
