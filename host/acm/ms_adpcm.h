#pragma once
// The MS ADPCM codec behind the conversion streams: 4-bit samples in blocks, each channel's
// block starting with a predictor index, a step size and its first two samples; every later
// sample is predicted from the two before it by the predictor's coefficient pair, and the step
// adapts to each coded nibble.
#include <cstdint>

#include "host/kernel/wave_format.h"

namespace host::acm {

// The extension holds seven coefficient pairs; a format may claim more, but only these are known.
constexpr int32_t msAdpcmKnownPredictors = 7;
// Bytes of the extension: samples per block, the number of pairs, the seven pairs.
constexpr int32_t msAdpcmExtensionBytes = 4 + 4 * msAdpcmKnownPredictors;
// Bytes of each channel's block header.
constexpr int32_t msAdpcmHeaderBytesPerChannel = 7;

struct MsAdpcmFormat {
    uint16_t channels;
    uint16_t blockAlign;
    // Per channel, the two of the header included.
    uint16_t samplesPerBlock;
    int16_t coefficients[msAdpcmKnownPredictors][2];

    // 16-bit output bytes of one block.
    uint32_t decodedBlockBytes() const { return uint32_t{samplesPerBlock} * channels * 2; }
};

// Reads the 18-byte format and the extension after it, checking what decoding relies on: tag 2,
// 1 or 2 channels, a rate, 4 bits per sample, at least 32 extra bytes, a block that holds its
// headers, samples per block = (block align - 7 x channels) x 2 / channels + 2, and at least
// seven coefficient pairs. False when any of these fails.
bool readMsAdpcmFormat(const WAVEFORMATEX& format, const uint8_t* extension, MsAdpcmFormat& out);

// Decodes one whole block (blockAlign bytes) into samplesPerBlock frames of interleaved 16-bit
// little-endian samples (decodedBlockBytes). A block that names a predictor beyond the seven
// known pairs decodes as silence.
void decodeMsAdpcmBlock(const MsAdpcmFormat& format, const uint8_t* block, uint8_t* out);

} // namespace host::acm
