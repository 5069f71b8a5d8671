/*
 * Turns the compressed input buffer into 16-bit PCM in converted_ through the system's ACM calls,
 * then lets the base class move that PCM into the output buffer. open fixes the chunk size before
 * the buffers are made and gives converted_ the format that both the conversion and the base's
 * later format comparison read. decodeChunk keeps nothing open between calls: the conversion
 * stream and its header live and end within one call.
 */
#include "media/audio/decoders/acm_decoder.h"

#include <cstring>

#include "host/acm/acm.h"
#include "host/kernel/float_control.h"

namespace zt {

namespace {

constexpr int32_t leastChunkBytes = 2048;

// The 18-byte format followed by its 32 extension bytes, as the conversion stream takes it.
#pragma pack(push, 1)
struct AdpcmSourceFormat {
    WaveFormat format;
    uint8_t extension[32];
};
#pragma pack(pop)
static_assert(sizeof(AdpcmSourceFormat) == 50);

const host::WAVEFORMATEX* asSystemFormat(const void* format) {
    static_assert(sizeof(host::WAVEFORMATEX) == sizeof(WaveFormat));
    return static_cast<const host::WAVEFORMATEX*>(format);
}

} // namespace

AcmDecoder::AcmDecoder()
    : converted_(makeRef<AudioByteBuffer>()) {
    chunkSize_ = leastChunkBytes;
}

bool AcmDecoder::open(const AudioFormatInfo& info) {
    const uint16_t blockAlign = info.waveFormat.blockAlign;
    if (blockAlign == 0) return false;
    // Rounds up to whole blocks and must come before openBuffers, which sizes the buffers by it:
    // blocks of 700 bytes give (2048 + 699) / 700 = 3 blocks, so 2100 bytes.
    chunkSize_ = (leastChunkBytes + blockAlign - 1) / blockAlign * blockAlign;
    openBuffers(info);
    converted_->format = pcmWaveFormat(info.waveFormat.samplesPerSec, info.waveFormat.channels, 16);
    converted_->growBy(static_cast<uint32_t>(chunkSize_));
    // The output buffer holds what the conversions make, not ADPCM.
    outputBuffer_->format = converted_->format;
    return playProducedFormat(converted_->format);
}

// The parameter is ignored because decodeChunk reads inputBuffer_ itself; the base then gets
// converted_, whose format decides whether the converter runs.
bool AcmDecoder::convertChunk(AudioByteBuffer&) {
    if (!decodeChunk()) return false;
    return AudioDecoder::convertChunk(*converted_);
}

bool AcmDecoder::decodeChunk() {
    AdpcmSourceFormat source{formatInfo_.waveFormat, {}};
    std::memcpy(source.extension, formatInfo_.extension, sizeof(source.extension));
    host::HACMSTREAM stream = nullptr;
    if (host::acmStreamOpen(&stream, nullptr, asSystemFormat(&source), asSystemFormat(&converted_->format), nullptr, 0,
                            0, 0) != host::MMSYSERR_NOERROR)
        return false;
    bool success = false;
    host::DWORD n = 0;
    // n stays 0 when the size query gives nothing; the call then returns false with the input
    // untouched, but still closes the stream.
    host::acmStreamSize(stream, inputBuffer_->length(), &n, host::ACM_STREAMSIZEF_SOURCE);
    if (n > 0) {
        makeRoom(*converted_, n);
        host::ACMSTREAMHEADER header{};
        header.cbStruct = sizeof(header);
        header.pbSrc = inputBuffer_->data();
        header.cbSrcLength = inputBuffer_->length();
        header.pbDst = converted_->writePointer();
        header.cbDstLength = converted_->freeSpace();
        // A codec may leave the floating-point state changed; the decoder's thread keeps its own.
        const host::FloatControl saved = host::currentFloatControl();
        host::acmStreamPrepareHeader(stream, &header, 0);
        success =
            host::acmStreamConvert(stream, &header, host::ACM_STREAMCONVERTF_BLOCKALIGN) == host::MMSYSERR_NOERROR;
        host::acmStreamUnprepareHeader(stream, &header, 0);
        host::restoreFloatControl(saved);
        // The codec may write less than the room offered, so only the bytes it reports are
        // counted.
        converted_->addLength(header.cbDstLengthUsed);
        inputBuffer_->consume(inputBuffer_->length());
    }
    host::acmStreamClose(stream, 0);
    return success;
}

void AcmDecoder::teardown() {
    converted_.reset();
    AudioDecoder::teardown();
}

} // namespace zt
