#pragma once
// What probing a sound source finds: which decoder plays it (the type code), the wave format,
// where its audio data lies and how long it lasts. External decoder libraries fill the duration,
// the data offset and the wave format through pointers to those fields, so the record keeps its
// 96-byte layout.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "media/audio/format/wave_format.h"

namespace zt {

enum AudioTypeCode : uint8_t {
    audioTypeNone = 0,
    audioTypePcmWav = 1,
    // Converted through the Audio Compression Manager.
    audioTypeAdpcmWav = 2,
    audioTypeFloatWav = 3,
    // A plain MP3 file or MP3 data inside a WAV file.
    audioTypeMp3 = 4,
    // The four external decoder libraries.
    audioTypeLibrary5 = 5,
    audioTypeLibrary6 = 6,
    audioTypeLibrary7 = 7,
    audioTypeLibrary8 = 8,
    audioTypeFFmpeg = 10,
};

struct AudioFormatInfo {
    // WAV: the first byte after the data chunk's header; MP3: the first frame.
    uint32_t dataOffset;
    uint32_t dataSize;
    uint32_t durationMs;
    // MP3 only: the duration reckoned over the whole file.
    uint32_t wholeFileDurationMs;
    // MP3 only: the largest of the first three frames.
    uint32_t frameLength;
    double msPerFrame;
    // 1 when MP3 data lies inside a WAV file.
    uint32_t embedded;
    uint8_t typeCode;
    // Types 1 to 3: the source's samples; 4: 16-bit PCM at the file's rate and channel count;
    // 5 to 8: what the library reports; 10: the standard output format.
    alignas(4) WaveFormat waveFormat;
    // MS ADPCM: the fmt chunk's 32 extension bytes. MP3: bytes 2 to 5 hold -1 when a Xing or
    // VBRI header was found, else 0.
    uint8_t extension[32];

    // All 96 bytes zero, padding included.
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    bool hasVbrHeader() const;
    void setVbrHeaderFound(bool found);
};
static_assert(sizeof(AudioFormatInfo) == 96);
static_assert(offsetof(AudioFormatInfo, waveFormat) == 40);

inline bool AudioFormatInfo::hasVbrHeader() const {
    int32_t flag = 0;
    std::memcpy(&flag, extension + 2, sizeof(flag));
    return flag == -1;
}

inline void AudioFormatInfo::setVbrHeaderFound(bool found) {
    const int32_t flag = found ? -1 : 0;
    std::memcpy(extension + 2, &flag, sizeof(flag));
}

} // namespace zt
