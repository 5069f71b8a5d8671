#pragma once
// An MS ADPCM format as the conversion streams take it: the 18-byte record and its extension.
#include <cstdint>
#include <cstring>

#include "host/kernel/wave_format.h"

namespace host::test {

// The seven coefficient pairs every encoder writes.
inline constexpr int16_t standardCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                       {240, 0}, {460, -208}, {392, -232}};

#pragma pack(push, 1)
struct AdpcmFormat {
    WAVEFORMATEX format;
    uint16_t samplesPerBlock;
    uint16_t pairs;
    int16_t coefficients[7][2];
};
#pragma pack(pop)
static_assert(sizeof(AdpcmFormat) == 50);

// A consistent format for the channels and block align at 8 kHz.
inline AdpcmFormat adpcmFormat(uint16_t channels, uint16_t blockAlign) {
    AdpcmFormat f{};
    f.format.wFormatTag = WAVE_FORMAT_ADPCM;
    f.format.nChannels = channels;
    f.format.nSamplesPerSec = 8000;
    f.format.nBlockAlign = blockAlign;
    f.format.wBitsPerSample = 4;
    f.format.cbSize = 32;
    f.samplesPerBlock = static_cast<uint16_t>((blockAlign - 7 * channels) * 2 / channels + 2);
    f.format.nAvgBytesPerSec = 8000u * blockAlign / f.samplesPerBlock;
    f.pairs = 7;
    std::memcpy(f.coefficients, standardCoefficients, sizeof(f.coefficients));
    return f;
}

// 16-bit PCM for the format's rate and channels.
inline WAVEFORMATEX pcmFor(const AdpcmFormat& f) {
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = f.format.nChannels;
    pcm.nSamplesPerSec = f.format.nSamplesPerSec;
    pcm.nBlockAlign = static_cast<uint16_t>(f.format.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
    pcm.wBitsPerSample = 16;
    return pcm;
}

} // namespace host::test
