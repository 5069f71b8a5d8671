#pragma once
// MS ADPCM WAV data converted to 16-bit PCM through the Audio Compression Manager, one
// conversion stream per chunk. The data is read in chunks of whole blocks, at least 2048 bytes,
// since a conversion takes whole blocks only and each chunk is used up by it.
#include "media/audio/decoders/audio_decoder.h"

namespace zt {

class AcmDecoder : public AudioDecoder {
public:
    AcmDecoder();

    // The base open, with chunks of whole blocks and the converted buffer in 16-bit PCM at the
    // source's rate and channel count. False for a format without blocks.
    bool open(const AudioFormatInfo& info) override;
    // decodeChunk, then the converted PCM into the output buffer.
    bool convertChunk(AudioByteBuffer& buffer) override;
    // One conversion of the input buffer into the converted buffer; the input is used up. False
    // when no whole block was there or the conversion failed.
    bool decodeChunk();

    AudioByteBuffer& convertedBuffer() { return *converted_; }

protected:
    void teardown() override;

private:
    Ref<AudioByteBuffer> converted_;
};

} // namespace zt
