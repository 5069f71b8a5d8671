#pragma once
// What the audio tests share: byte builders for RIFF/WAVE files and MP3 frames, so that each test
// spells out the fields its fault depends on, and bytes as a stream.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt::test {

inline Ref<MemoryStream> streamOf(const Bytes& bytes) {
    Ref<MemoryStream> stream = MemoryStream::create();
    if (!bytes.empty())
        stream->writeFrom(bytes.data(), static_cast<int32_t>(bytes.size()) - 1, static_cast<int32_t>(bytes.size()));
    stream->seek(0);
    return stream;
}

inline void put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void put32BigEndian(Bytes& out, uint32_t value) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void putText(Bytes& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

inline void putBytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A chunk whose size field says what its data holds.
inline Bytes chunk(const char* id, const Bytes& data) {
    Bytes out;
    putText(out, id);
    put32(out, static_cast<uint32_t>(data.size()));
    putBytes(out, data);
    return out;
}

// "RIFF", the size of what follows, "WAVE", then the chunks as given.
inline Bytes riffWave(std::initializer_list<Bytes> chunks) {
    Bytes body;
    putText(body, "WAVE");
    for (const Bytes& c : chunks) putBytes(body, c);
    Bytes out;
    putText(out, "RIFF");
    put32(out, static_cast<uint32_t>(body.size()));
    putBytes(out, body);
    return out;
}

// The 16 bytes every fmt chunk starts with.
inline Bytes fmtFields(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytesPerSec, uint16_t blockAlign,
                       uint16_t bits) {
    Bytes out;
    put16(out, tag);
    put16(out, channels);
    put32(out, rate);
    put32(out, bytesPerSec);
    put16(out, blockAlign);
    put16(out, bits);
    return out;
}

// 16-bit stereo PCM at 44.1 kHz.
inline Bytes cdFmtChunk() {
    return chunk("fmt ", fmtFields(1, 2, 44100, 176400, 4, 16));
}

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo, no CRC: 417 bytes a frame.
inline constexpr uint8_t mpeg1Layer3Header[4] = {0xFF, 0xFB, 0x90, 0x00};
inline constexpr uint32_t mpeg1Layer3FrameBytes = 417;

// A frame of the header followed by zeros to its length.
inline Bytes mp3Frame(const uint8_t* header, uint32_t length) {
    Bytes out(header, header + 4);
    out.resize(length, 0);
    return out;
}

inline Bytes repeated(const Bytes& part, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) putBytes(out, part);
    return out;
}

} // namespace zt::test
