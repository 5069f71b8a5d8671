#pragma once
// The wave format record that probes, decoders, byte buffers and the sound output pass around:
// 18 bytes, laid out as the system's WAVEFORMATEX, little-endian.
#include <cstdint>

namespace zt {

inline constexpr uint16_t waveFormatPcm = 1;
inline constexpr uint16_t waveFormatAdpcm = 2;
inline constexpr uint16_t waveFormatIeeeFloat = 3;
inline constexpr uint16_t waveFormatMpegLayer3 = 0x55;

struct __attribute__((packed)) WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    // Bytes of format-specific data that follow the record.
    uint16_t extraSize;
};
static_assert(sizeof(WaveFormat) == 18);

// Integer PCM at the rate, channel count and sample size, without extra data.
WaveFormat pcmWaveFormat(uint32_t samplesPerSec, uint16_t channels, uint16_t bitsPerSample);
// Equal in all 18 bytes.
bool sameWaveFormat(const WaveFormat& a, const WaveFormat& b);
// The format a source is played in: integer PCM as it is, except at 24 or 32 bits; anything else
// as 16-bit PCM at the source's rate and channel count.
WaveFormat playedWaveFormat(const WaveFormat& source);
// Whether the player can play a format read from outside (a file, an external decoder library):
// none of the fields it divides by is 0, PCM and float samples have a size it reads, and the
// played byte rate lies where the position clock and the two-second output buffer work.
bool playableWaveFormat(const WaveFormat& format);

} // namespace zt
