#pragma once
// A decoder turns a probed source into PCM for one playback instance: each step produces input
// (readChunk), turns it into PCM in the output buffer (convertChunk), and decode repeats steps
// until the output buffer holds what the instance asks for. The base reads RIFF/WAVE data itself:
// PCM as it is, IEEE floats and 24- or 32-bit PCM converted to 16-bit PCM at the source's rate
// and channel count. The MP3, ADPCM, external-library and FFmpeg decoders derive from it.
#include <cstdint>
#include <memory>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/streams/stream.h"
#include "media/audio/format/audio_format_info.h"
#include "media/audio/pcm/audio_byte_buffer.h"
#include "media/audio/pcm/pcm_converter.h"

namespace zt {

class AudioDecoder : public RefCountedObject {
public:
    // A chunk of 4096 bytes, both buffers, no converter.
    AudioDecoder();

    // Raw data: both buffers emptied, the source at the data offset plus the byte position of ms
    // (whole blocks), and the position ms.
    virtual void seek(uint32_t ms);
    // Moves what a step produced in buffer into the output buffer, through the converter when
    // buffer's format is not the one the instance plays.
    virtual bool convertChunk(AudioByteBuffer& buffer);
    // Raw data: reads the next chunk of the data into the input buffer; false once nothing comes.
    virtual bool readChunk();
    // Takes the probed info: buffers of one chunk in the source's format, a seek to 0, and for
    // floats and 24- or 32-bit PCM a converter to 16-bit PCM. False when the converter cannot
    // convert the source's layout.
    virtual bool open(const AudioFormatInfo& info);
    // Makes the output buffer hold at least byteCount bytes, filling with silence what the source
    // cannot give. False once the source is exhausted: the first call that finds nothing left,
    // or a step that failed.
    virtual bool decode(uint32_t byteCount);

    // The converter produces format, and the output buffer holds it.
    void setOutputFormat(const WaveFormat& format);

    // The source, set by the playback instance before open; not owned.
    void setSourceStream(Stream* stream) { sourceStream_ = stream; }
    Stream* sourceStream() const { return sourceStream_; }
    const AudioFormatInfo& formatInfo() const { return formatInfo_; }
    AudioByteBuffer& outputBuffer() { return *outputBuffer_; }
    AudioByteBuffer& inputBuffer() { return *inputBuffer_; }
    // The source time of the end of what has been decoded.
    double positionMs() const { return positionMs_; }
    int32_t chunkSize() const { return chunkSize_; }
    bool hasConverter() const { return converter_ != nullptr; }
    const WaveFormat& conversionFormat() const { return conversionFormat_; }

protected:
    void teardown() override;
    // What every decoder's open does first: the chunk size, the buffers, the info, seek(0), and
    // for floats and 24- or 32-bit samples the output format of 16-bit PCM.
    void openBuffers(const AudioFormatInfo& info);
    // For a decoder whose steps produce PCM of its own (produced): when that is not what the
    // instance plays, the converter turns it into that. False when the converter cannot.
    bool playProducedFormat(const WaveFormat& produced);
    // Grows buffer so that n more bytes fit.
    static void makeRoom(AudioByteBuffer& buffer, uint32_t n);
    // Copies n bytes to the end of buffer, which grows to fit them.
    static void appendBytes(AudioByteBuffer& buffer, const uint8_t* bytes, uint32_t n);
    // What a seek of a decoder with a buffer of its own (decoded) does first: the input, decoded
    // and output buffers emptied.
    void emptyBuffers(AudioByteBuffer& decoded);

    AudioFormatInfo formatInfo_{};
    std::unique_ptr<PcmConverter> converter_;
    WaveFormat conversionFormat_{};
    double positionMs_ = 0;
    Stream* sourceStream_ = nullptr;
    Ref<AudioByteBuffer> inputBuffer_;
    Ref<AudioByteBuffer> outputBuffer_;
    int32_t chunkSize_;

private:
    // The converter turns PCM of from into to; false when it cannot.
    bool convertOutput(const WaveFormat& from, const WaveFormat& to);
};

} // namespace zt
