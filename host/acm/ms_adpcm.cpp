#include "host/acm/ms_adpcm.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace host::acm {

namespace {

// How a nibble scales the step for the next sample, in 256ths.
constexpr int32_t adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int32_t smallestStep = 16;
// The step's bound: the largest adaptation times it still fits 32 bits.
constexpr int32_t largestStep = std::numeric_limits<int32_t>::max() / 768;

int16_t int16At(const uint8_t* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

void put16(uint8_t*& out, int32_t sample) {
    const auto bits = static_cast<uint16_t>(sample);
    *out++ = static_cast<uint8_t>(bits);
    *out++ = static_cast<uint8_t>(bits >> 8);
}

struct Channel {
    int32_t coefficient1;
    int32_t coefficient2;
    int32_t step;
    int32_t sample1;
    int32_t sample2;

    int16_t expand(uint8_t nibble) {
        // Products and sums in 64 bits: the coefficients come from the file and may be anything.
        int64_t predicted = (int64_t{sample1} * coefficient1 + int64_t{sample2} * coefficient2) / 256;
        const int32_t signedNibble = nibble & 0x08 ? nibble - 0x10 : nibble;
        predicted += int64_t{signedNibble} * step;
        const auto sample = static_cast<int16_t>(std::clamp<int64_t>(predicted, -32768, 32767));
        sample2 = sample1;
        sample1 = sample;
        step = std::clamp(static_cast<int32_t>(int64_t{adaptation[nibble]} * step / 256), smallestStep, largestStep);
        return sample;
    }
};

} // namespace

bool readMsAdpcmFormat(const WAVEFORMATEX& format, const uint8_t* extension, MsAdpcmFormat& out) {
    const uint32_t channels = format.nChannels;
    if (format.wFormatTag != WAVE_FORMAT_ADPCM || (channels != 1 && channels != 2) || format.nSamplesPerSec == 0 ||
        format.wBitsPerSample != 4 || format.cbSize < msAdpcmExtensionBytes || !extension)
        return false;
    const uint32_t headers = msAdpcmHeaderBytesPerChannel * channels;
    if (format.nBlockAlign < headers) return false;
    const uint32_t samplesPerBlock = (format.nBlockAlign - headers) * 2 / channels + 2;
    const auto declaredSamples = static_cast<uint16_t>(extension[0] | extension[1] << 8);
    const auto pairs = static_cast<uint16_t>(extension[2] | extension[3] << 8);
    if (declaredSamples != samplesPerBlock || pairs < msAdpcmKnownPredictors) return false;
    out.channels = static_cast<uint16_t>(channels);
    out.blockAlign = format.nBlockAlign;
    out.samplesPerBlock = declaredSamples;
    for (int32_t i = 0; i < msAdpcmKnownPredictors; ++i) {
        out.coefficients[i][0] = int16At(extension + 4 + 4 * i);
        out.coefficients[i][1] = int16At(extension + 6 + 4 * i);
    }
    return true;
}

void decodeMsAdpcmBlock(const MsAdpcmFormat& format, const uint8_t* block, uint8_t* out) {
    const int32_t channels = format.channels;
    Channel state[2]{};
    for (int32_t c = 0; c < channels; ++c) {
        const uint8_t predictor = block[c];
        if (predictor >= msAdpcmKnownPredictors) {
            std::memset(out, 0, format.decodedBlockBytes());
            return;
        }
        state[c].coefficient1 = format.coefficients[predictor][0];
        state[c].coefficient2 = format.coefficients[predictor][1];
        // The header holds each field for every channel before the next field: the predictors
        // (a byte each), then the steps, the newer and the older of the first two samples (16
        // bits each).
        state[c].step = int16At(block + channels + 2 * c);
        state[c].sample1 = int16At(block + 3 * channels + 2 * c);
        state[c].sample2 = int16At(block + 5 * channels + 2 * c);
    }
    // The header's samples come first, the older one first.
    for (int32_t c = 0; c < channels; ++c) put16(out, state[c].sample2);
    for (int32_t c = 0; c < channels; ++c) put16(out, state[c].sample1);
    // Then a nibble a sample, high nibble first; in stereo the high nibble is the left channel's.
    const uint8_t* nibbles = block + msAdpcmHeaderBytesPerChannel * channels;
    const uint8_t* end = block + format.blockAlign;
    Channel& second = state[channels - 1];
    for (; nibbles < end; ++nibbles) {
        put16(out, state[0].expand(*nibbles >> 4));
        put16(out, second.expand(*nibbles & 0x0F));
    }
}

} // namespace host::acm
