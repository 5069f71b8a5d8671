#pragma once
// The MPEG audio frame header and the tags around MP3 frames: the ID3v2 tag in front, the Xing
// or VBRI header inside the first frame of a variable-rate file.
#include <cstdint>

namespace zt {

struct Mp3FrameHeader {
    uint8_t bytes[4];
    // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5 (1 is reserved).
    uint8_t version;
    // 3 Layer I, 2 Layer II, 1 Layer III (0 is reserved).
    uint8_t layer;
    // A CRC follows the header.
    bool protectedByCrc;
    uint8_t bitrateIndex;
    uint8_t sampleRateIndex;
    bool padding;
    bool privateBit;
    // 3 is mono.
    uint8_t channelMode;
    uint8_t modeExtension;
    bool copyright;
    bool original;
    uint8_t emphasis;

    bool isMono() const { return channelMode == 3; }
    bool isMpeg1() const { return version == 3; }
    uint32_t bitrateKbps() const;
    uint32_t sampleRate() const;
    uint32_t samplesPerFrame() const;
};

// The four bytes of a frame header per the MPEG audio standard, none of them reserved or free
// format.
bool isValidMp3Header(const uint8_t* bytes);
// Only for bytes that are a valid header.
Mp3FrameHeader decodeMp3Header(const uint8_t* bytes);
// Whole bytes, padding included.
uint32_t mp3FrameLength(const Mp3FrameHeader& header);
// The size of the ID3v2 tag, its 10-byte header included, that the first 10 bytes begin; 0 when
// they do not begin one.
uint32_t id3v2TagSize(const uint8_t* bytes);

struct VbrHeader {
    bool found = false;
    uint32_t frameCount = 0;
    uint32_t byteCount = 0;
};

// Where the first frame of a variable-rate file keeps its Xing or VBRI header: after the side
// information, whose size depends on the version and the channel mode.
int32_t vbrHeaderOffset(const Mp3FrameHeader& header);
// At bytes[0]: "Xing" (counts at +8 and +12) or "VBRI" (at +14 and +10); the flags are not read.
VbrHeader readXingHeader(const uint8_t* bytes);
VbrHeader readVbriHeader(const uint8_t* bytes);

} // namespace zt
