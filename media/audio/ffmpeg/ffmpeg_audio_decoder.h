#pragma once
// Sound sources that FFmpeg decodes (type code 10, and the types that fall back to it): the
// FFmpegAudioDecoder moves each packet's samples, which an AudioStreamDecoder gives in the
// standard output format, into its decoded buffer, from which the base feeds the playback
// instance. The fallback probe's last step asks FFmpeg whether it knows a source.
#include <atomic>
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/audio/decoders/audio_decoder.h"
#include "media/audio/ffmpeg/audio_stream_decoder.h"
#include "media/audio/format/audio_format_info.h"

namespace zt {

class FFmpegAudioDecoder : public AudioDecoder {
public:
    // The name is the source's, given to FFmpeg as a hint of its format.
    explicit FFmpegAudioDecoder(const String& name);

    // The base open, then FFmpeg over the source stream, which must hold an audio stream. When
    // the source is played in another format than the one FFmpeg's samples come in (MP3 sent to
    // FFmpeg plays at the file's rate), the converter turns them into that.
    bool open(const AudioFormatInfo& info) override;
    // Nothing to read: FFmpeg reads the source.
    bool readChunk() override { return true; }
    // decodeChunk, then the decoded samples into the output buffer.
    bool convertChunk(AudioByteBuffer& buffer) override;
    // Once open: every buffer emptied, the stream decoder at ms and the position ms. The packet
    // the stream decoder stopped at is the first one played.
    void seek(uint32_t ms) override;
    // One packet's samples appended to the decoded buffer; false when that is empty.
    bool decodeChunk();

    AudioStreamDecoder* streamDecoder() const { return streamDecoder_.get(); }
    AudioByteBuffer& decodedBuffer() { return *decoded_; }

protected:
    void teardown() override;

private:
    // The stream decoder's chunk into the decoded buffer.
    void appendChunk();

    String name_;
    Ref<AudioStreamDecoder> streamDecoder_;
    Ref<AudioByteBuffer> decoded_;
};

// Whether FFmpeg can decode sound, asked once per process at the first decoder made. Threads
// that ask at once all find the same answer; an atomic keeps their writes from racing.
enum class FFmpegAudioAnswer : uint8_t { unknown, yes, no };
extern std::atomic<FFmpegAudioAnswer> ffmpegAudioAnswer;

// The factory's decoder for FFmpeg sources; null when FFmpeg is not available.
Ref<AudioDecoder> createFFmpegAudioDecoder(const String& name);

// The fallback probe's FFmpeg step: a source FFmpeg opens with an audio stream is type 10,
// lasting the container's duration (0 when unknown) and played in the standard output format.
// FFmpeg opens any bytes whose name has a known extension, with a stream of no channels and no
// rate when it found none: such a stream is no audio it can decode.
bool probeFFmpegAudio(Stream* stream, const String& extension, AudioFormatInfo& info);

} // namespace zt
