/*
 * Plays a source by pulling it through an AudioStreamDecoder one packet at a time. Opening derives
 * the PCM format from that decoder's output; then convertChunk decodes a packet, appends its
 * samples to decoded_ and hands that buffer to the base conversion. A seek empties the buffers
 * first and may put the packet it landed on into decoded_, so the next conversion starts with it.
 * The free functions create such a decoder or probe a source with a temporary stream decoder.
 */
#include "media/audio/ffmpeg/ffmpeg_audio_decoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "foundation/core/assert.h"
#include "media/audio/decoders/decoder_factory.h"
#include "media/audio/streams/audio_stream_manager.h"
#include "media/ffmpeg/media_availability.h"
#include "media/media_texts.h"

namespace zt {

std::atomic<FFmpegAudioAnswer> ffmpegAudioAnswer = FFmpegAudioAnswer::unknown;

FFmpegAudioDecoder::FFmpegAudioDecoder(const String& name)
    : name_(name)
    , decoded_(makeRef<AudioByteBuffer>()) {}

bool FFmpegAudioDecoder::open(const AudioFormatInfo& info) {
    if (!AudioDecoder::open(info) || !sourceStream_) return false;
    if (!streamDecoder_) {
        try {
            streamDecoder_ = AudioStreamDecoder::create();
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    AudioStreamDecoder& decoder = *streamDecoder_;
    if (!decoder.open(sourceStream_, name_) || decoder.audioStreamCount() <= 0) return false;
    // The chunk's sample size is read before any packet is decoded; 2 bytes times 8 gives 16 bits.
    decoded_->format = pcmWaveFormat(static_cast<uint32_t>(decoder.outputSampleRate()),
                                     static_cast<uint16_t>(decoder.outputChannels()),
                                     static_cast<uint16_t>(decoder.chunk().bytesPerSample * 8));
    decoded_->growBy(static_cast<uint32_t>(chunkSize_));
    return playProducedFormat(decoded_->format);
}

void FFmpegAudioDecoder::appendChunk() {
    const AudioChunk& chunk = streamDecoder_->chunk();
    appendBytes(*decoded_, chunk.data, static_cast<uint32_t>(chunk.size));
}

bool FFmpegAudioDecoder::decodeChunk() {
    ZT_ASSERT(streamDecoder_, "FFmpeg audio decoder used before it was opened");
    if (streamDecoder_->decode()) appendChunk();
    // The answer depends on the buffer, not on decode: at the stream's end, samples still waiting
    // there keep it true.
    return decoded_->length() > 0;
}

bool FFmpegAudioDecoder::convertChunk(AudioByteBuffer&) {
    if (!decodeChunk()) return false;
    return AudioDecoder::convertChunk(*decoded_);
}

void FFmpegAudioDecoder::seek(uint32_t ms) {
    if (!streamDecoder_ || streamDecoder_->audioStreamCount() <= 0) return;
    emptyBuffers(*decoded_);
    // Widened first, since 32-bit microseconds would wrap beyond about 71 minutes.
    const int64_t target = int64_t{ms} * 1000;
    streamDecoder_->seek(target);
    // The seek decodes forward to the packet of the time; that packet is the audio from there.
    const AudioChunk& chunk = streamDecoder_->chunk();
    // For 5000 ms a packet at 5,010,000 is kept and one at 4,990,000 is left out. At 0 the time is
    // not compared, so a packet without a timestamp still counts.
    if (chunk.valid && chunk.size > 0 && (target <= 0 || chunk.time >= target)) appendChunk();
    positionMs_ = ms;
}

void FFmpegAudioDecoder::teardown() {
    streamDecoder_.reset();
    decoded_.reset();
    AudioDecoder::teardown();
}

Ref<AudioDecoder> createFFmpegAudioDecoder(const String& name) {
    if (ffmpegAudioAnswer == FFmpegAudioAnswer::unknown)
        ffmpegAudioAnswer = isMediaAvailable() ? FFmpegAudioAnswer::yes : FFmpegAudioAnswer::no;
    if (ffmpegAudioAnswer == FFmpegAudioAnswer::no) return nullptr;
    return makeRef<FFmpegAudioDecoder>(name);
}

bool probeFFmpegAudio(Stream* stream, const String& extension, AudioFormatInfo& info) {
    if (!stream) return false;
    Ref<AudioStreamDecoder> decoder = AudioStreamDecoder::create();
    if (!decoder->open(stream, mediaTexts::ffmpegProbeName + stripQueryPart(extension)) ||
        decoder->audioStreamCount() <= 0)
        return false;
    const AudioStreamInfo& found = decoder->streamInfo();
    if (found.channels <= 0 || found.sampleRate <= 0) return false;
    info.typeCode = audioTypeFFmpeg;
    const double ms = std::round(static_cast<double>(decoder->duration()) / 1000);
    // Clamped before the cast, which is undefined for a double out of range: 1,234,567
    // microseconds give 1235 ms, and an unknown duration of -1 gives 0.
    info.durationMs = static_cast<uint32_t>(std::clamp(ms, 0.0, double{std::numeric_limits<uint32_t>::max()}));
    info.waveFormat = standardOutputFormat;
    return true;
}

} // namespace zt
