#pragma once
// MP3 sources (plain files, and MP3 data inside WAV read through an offset stream) decoded by
// libmpg123 through an Mpg123Source, which reads the source itself.
#include "foundation/core/types.h"
#include "media/audio/decoders/audio_decoder.h"
#include "media/audio/mpg123/mpg123_source.h"

namespace zt {

class Mp3Decoder : public AudioDecoder {
public:
    // The name is the source's, for the log.
    explicit Mp3Decoder(const String& name);

    // The base open, then libmpg123 over the source stream. False when the source does not open
    // or has no duration.
    bool open(const AudioFormatInfo& info) override;
    // Nothing to read: libmpg123 reads the source.
    bool readChunk() override { return true; }
    // decodeChunk, then the decoded PCM into the output buffer.
    bool convertChunk(AudioByteBuffer& buffer) override;
    // Once open: every buffer emptied and libmpg123 at the sample of ms.
    void seek(uint32_t ms) override;
    // One output block of libmpg123 appended to the decoded buffer; false when that is empty.
    bool decodeChunk();

    Mpg123Source* source() const { return source_.get(); }
    AudioByteBuffer& decodedBuffer() { return *decoded_; }

protected:
    void teardown() override;

private:
    String name_;
    Ref<Mpg123Source> source_;
    Ref<AudioByteBuffer> decoded_;
};

} // namespace zt
