/*
 * Turns the raw bytes of MPEG audio frame headers, ID3v2 tags and VBR headers into numbers,
 * without reading any stream. Four bytes must pass isValidMp3Header before the header decoded from
 * them is asked for its rates or length, because those index tables and divide without checks of
 * their own. The decoded header then gives the place in the frame where a Xing or VBRI header is
 * looked for.
 */
#include "media/audio/format/mp3_headers.h"

#include <cstring>

#include "foundation/core/byte_order.h"

namespace zt {

namespace {

// kbit/s by [MPEG-1 or not][layer: 3 Layer I, 2 Layer II, 1 Layer III][bitrate index].
constexpr uint16_t bitrates[2][4][16] = {
    {
        {},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    },
    {
        {},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    },
};

// Hz by [version][sample-rate index].
constexpr uint32_t sampleRates[4][3] = {
    {11025, 12000, 8000},
    {0, 0, 0},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
};

constexpr uint8_t layerOne = 3;
constexpr uint8_t layerThree = 1;

uint32_t bigEndianAt(const uint8_t* bytes, int32_t offset) {
    return static_cast<uint32_t>(readBigEndianInt32At(bytes, offset));
}

} // namespace

uint32_t Mp3FrameHeader::bitrateKbps() const {
    return bitrates[isMpeg1() ? 1 : 0][layer][bitrateIndex];
}

uint32_t Mp3FrameHeader::sampleRate() const {
    return sampleRates[version][sampleRateIndex];
}

uint32_t Mp3FrameHeader::samplesPerFrame() const {
    if (layer == layerOne) return 384;
    if (layer == layerThree && !isMpeg1()) return 576;
    return 1152;
}

bool isValidMp3Header(const uint8_t* bytes) {
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
    const uint8_t version = (bytes[1] >> 3) & 3;
    const uint8_t layer = (bytes[1] >> 1) & 3;
    const uint8_t bitrateIndex = bytes[2] >> 4;
    const uint8_t sampleRateIndex = (bytes[2] >> 2) & 3;
    const uint8_t emphasis = bytes[3] & 3;
    // Version 1 has rates of 0 and sample-rate index 3 lies past its row, so either would break
    // the division in mp3FrameLength. Layer 0 and bitrate indexes 0 and 15 mean a bitrate of 0,
    // hence no usable length.
    return version != 1 && layer != 0 && bitrateIndex != 0 && bitrateIndex != 15 && sampleRateIndex != 3 &&
           emphasis != 2;
}

Mp3FrameHeader decodeMp3Header(const uint8_t* bytes) {
    Mp3FrameHeader h{};
    std::memcpy(h.bytes, bytes, 4);
    h.version = (bytes[1] >> 3) & 3;
    h.layer = (bytes[1] >> 1) & 3;
    // The bit is inverted: 0 means that a CRC is present.
    h.protectedByCrc = (bytes[1] & 1) == 0;
    h.bitrateIndex = bytes[2] >> 4;
    h.sampleRateIndex = (bytes[2] >> 2) & 3;
    h.padding = (bytes[2] >> 1) & 1;
    h.privateBit = bytes[2] & 1;
    h.channelMode = bytes[3] >> 6;
    h.modeExtension = (bytes[3] >> 4) & 3;
    h.copyright = (bytes[3] >> 3) & 1;
    h.original = (bytes[3] >> 2) & 1;
    h.emphasis = bytes[3] & 3;
    return h;
}

uint32_t mp3FrameLength(const Mp3FrameHeader& header) {
    // The coefficient is samplesPerFrame divided by 8, turning bits per second into bytes per
    // frame.
    uint32_t coefficient = 144;
    if (header.layer == layerOne)
        coefficient = 48;
    else if (header.layer == layerThree && !header.isMpeg1())
        coefficient = 72;
    const uint32_t padding = header.padding ? (header.layer == layerOne ? 4 : 1) : 0;
    // MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 gives 417, or 418 with
    // padding.
    return coefficient * header.bitrateKbps() * 1000 / header.sampleRate() + padding;
}

uint32_t id3v2TagSize(const uint8_t* bytes) {
    if (std::memcmp(bytes, "ID3", 3) != 0 || bytes[3] == 0xFF || bytes[4] == 0xFF) return 0;
    uint32_t size = 0;
    for (int32_t i = 6; i < 10; ++i) {
        if (bytes[i] >= 0x80) return 0;
        // Seven bits per byte: 0, 0, 2, 1 make 2 * 128 + 1 = 257, and the tag's own 10-byte header
        // brings the result to 267.
        size = size << 7 | bytes[i];
    }
    return size + 10;
}

int32_t vbrHeaderOffset(const Mp3FrameHeader& header) {
    // Counted from the frame's start: the 4 header bytes plus the side information, 32 bytes for
    // MPEG-1 stereo, hence 36.
    if (header.isMpeg1()) return header.isMono() ? 21 : 36;
    return header.isMono() ? 13 : 21;
}

VbrHeader readXingHeader(const uint8_t* bytes) {
    if (std::memcmp(bytes, "Xing", 4) != 0) return {};
    return {true, bigEndianAt(bytes, 8), bigEndianAt(bytes, 12)};
}

VbrHeader readVbriHeader(const uint8_t* bytes) {
    if (std::memcmp(bytes, "VBRI", 4) != 0) return {};
    // VBRI stores the frame count after the byte count, so the offsets run backwards to fill the
    // same fields as the Xing reader. The caller must supply 18 readable bytes.
    return {true, bigEndianAt(bytes, 14), bigEndianAt(bytes, 10)};
}

} // namespace zt
