/*
 * Decodes one audio stream of a container through FFmpeg into chunks of interleaved signed 16-bit
 * PCM at the output rate and channel count set in the constructor. decode picks the stream and
 * opens its codec when needed, then passes every frame to convertSamples, which copies or
 * resamples it and has append add the bytes to accumulated_. chunk_ points into that buffer, so
 * its data holds only until the next decode or close. seek moves the demuxer and then decodes
 * forward to the wanted time. FFmpeg is reached through ffmpegEntryTable, whose entries the
 * cleanup paths test before use.
 */
#include "media/audio/ffmpeg/audio_stream_decoder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/logging/logging.h"
#include "foundation/text/numbers.h"
#include "media/audio/streams/audio_stream_manager.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/ffmpeg_text_helpers.h"
#include "media/ffmpeg/stream_codec.h"
#include "media/media_texts.h"

namespace zt {

namespace {

// outputFormat below is fixed to 16 bits, so changing the shared constant alone stops the build
// here.
static_assert(mediaTexts::standardOutputBits == 16, "the output samples are signed 16-bit");
constexpr AVSampleFormat outputFormat = AV_SAMPLE_FMT_S16;
// Room in the conversion buffer beyond the samples the rates give, for what the resampler
// still holds from before.
constexpr int64_t resamplerSlackSamples = 256;

void logLine(const String& text) {
    currentLogger()->log(text);
}

bool isAudioStream(const AVFormatContext* format, int32_t index) {
    return isStreamOfType(format, index, AVMEDIA_TYPE_AUDIO);
}

} // namespace

AudioStreamDecoder::AudioStreamDecoder()
    : demuxer_(MediaDemuxer::create(DemuxerKind::audio))
    , outputChannels_(mediaTexts::standardOutputChannels)
    , outputSampleRate_(static_cast<int32_t>(mediaTexts::standardOutputRate))
    , outputSampleFormat_(outputFormat) {
    resetChunk();
}

Ref<AudioStreamDecoder> AudioStreamDecoder::create() {
    return Ref<AudioStreamDecoder>::adopt(new AudioStreamDecoder);
}

bool AudioStreamDecoder::open(Stream* stream, const String& name) {
    ZT_ASSERT(stream, "AudioStreamDecoder::open without a stream");
    // Makes the object reusable: whatever an earlier open left is released first.
    close();
    // FFmpeg counts its positions from the stream's first byte, wherever a probe left it. A
    // stream that cannot go there cannot be read.
    const bool atStart = tryDecode([&] {
        AudioStreamManager& manager = audioStreamManager();
        if (manager.tell(*stream) != 0) manager.seek(*stream, 0, 0);
    });
    const bool opened = atStart && demuxer_->open(stream, name);
    // Runs after a failure too, so the info never describes an earlier source.
    refreshInfo();
    return opened;
}

// May be called repeatedly and before anything was opened: each release is guarded by its pointer,
// and the entry tests cover a table that is not filled yet.
void AudioStreamDecoder::close() {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    currentStream_ = -1;
    seekStream_ = -1;
    resetResamplerInput();
    decodedPackets_ = 0;
    resetChunk();
    // The reader lets go of the codec context before it is freed.
    demuxer_->reset();
    freeCodec();
    if (frame_ && ff.av_frame_free) ff.av_frame_free(&frame_);
    if (conversionBuffer_ && ff.av_freep) ff.av_freep(&conversionBuffer_);
    conversionBufferSize_ = 0;
    if (accumulated_ && ff.av_free) ff.av_free(std::exchange(accumulated_, nullptr));
    accumulatedCapacity_ = 0;
    refreshInfo();
}

void AudioStreamDecoder::freeCodec() {
    if (codecContext_ && ffmpegEntryTable.avcodec_free_context) ffmpegEntryTable.avcodec_free_context(&codecContext_);
    // avcodec_free_context already nulls the pointer; this covers the case where the entry is
    // absent. The -1 below keeps openCodec from taking its reuse path.
    codecContext_ = nullptr;
    codecStream_ = -1;
}

// Only the resampler goes. The recorded input format stays, so resamplerFor can build a fresh one
// for the same kind of frames.
void AudioStreamDecoder::freeResampler() {
    SwrContext*& resampler = resamplerInput_.resampler;
    if (resampler && ffmpegEntryTable.swr_free) ffmpegEntryTable.swr_free(&resampler);
    resampler = nullptr;
}

void AudioStreamDecoder::resetResamplerInput() {
    freeResampler();
    // A layout with a custom order owns heap memory, which overwriting the struct below would
    // leak.
    if (ffmpegEntryTable.av_channel_layout_uninit)
        ffmpegEntryTable.av_channel_layout_uninit(&resamplerInput_.channelLayout);
    resamplerInput_ = ResamplerInput{};
}

void AudioStreamDecoder::resetChunk() {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    chunk_ = AudioChunk{};
    chunk_.channels = outputChannels_;
    chunk_.sampleRate = outputSampleRate_;
    chunk_.sampleFormat = outputSampleFormat_;
    if (ff.av_get_bytes_per_sample) {
        chunk_.bytesPerSample = ff.av_get_bytes_per_sample(static_cast<AVSampleFormat>(outputSampleFormat_));
        // With 2 channels at 44100 Hz and 2 bytes a sample this is 2 * 44100 * 2 = 176400.
        chunk_.bytesPerSecond = outputChannels_ * outputSampleRate_ * chunk_.bytesPerSample;
    }
}

void AudioStreamDecoder::refreshInfo() {
    duration_ = 0;
    // -1 means that no container is open, as opposed to a container with 0 audio streams.
    streamCount_ = -1;
    audioStreamCount_ = -1;
    firstAudioStream_ = -1;
    const AVFormatContext* format = demuxer_->formatContext();
    if (!format) {
        streamInfo_ = AudioStreamInfo{};
        return;
    }
    streamCount_ = static_cast<int32_t>(format->nb_streams);
    audioStreamCount_ = 0;
    // Counts every audio stream but records only the first: for video, audio, audio the count is 2
    // and firstAudioStream_ is 1. This has to precede readStreamInfo, which resolves -1 through
    // firstAudioStream_.
    for (int32_t i = 0; i < streamCount_; ++i)
        if (isAudioStream(format, i) && audioStreamCount_++ == 0) firstAudioStream_ = i;
    readStreamInfo(streamInfo_, -1);
    MediaDemuxer::MediaInfo container;
    demuxer_->readStreamInfo(container);
    duration_ = container.duration;
}

void AudioStreamDecoder::readStreamInfo(AudioStreamInfo& info, int32_t index) {
    info = AudioStreamInfo{};
    const AVFormatContext* format = demuxer_->formatContext();
    if (!format) return;
    // Without an audio stream the index stays -1, and isAudioStream has to refuse it before
    // streams[index] is read.
    if (index == -1) index = firstAudioStream_;
    if (!isAudioStream(format, index)) return;
    AVStream* stream = format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    readSharedStreamInfo(stream, info);
    info.channels = parameters->ch_layout.nb_channels;
    info.sampleRate = parameters->sample_rate;
    info.sampleFormat = parameters->format;
}

int32_t AudioStreamDecoder::selectDefaultStream(int32_t index) {
    const AVFormatContext* format = demuxer_->formatContext();
    if (!format) return -1;
    // -1 keeps the stream already chosen and falls back to the first audio stream, so the repeated
    // calls from prepareReader do not undo an earlier choice.
    if (index == -1) index = currentStream_ >= 0 ? currentStream_ : firstAudioStream_;
    if (index == -1) {
        logLine(mediaTexts::logNoAudioStream);
        return -1;
    }
    if (!isAudioStream(format, index)) {
        logLine(mediaTexts::logNotAudioStream + intToStr(index));
        return -1;
    }
    // The resampler may still hold samples of the old stream, which would otherwise sound at the
    // start of the new one.
    if (index != currentStream_) {
        resetChunk();
        freeResampler();
    }
    currentStream_ = seekStream_ = index;
    return index;
}

// Returns the codec context for the stream, reusing the open one when it belongs to the same
// index, so its decoding state carries over from call to call. Needs an open container. On failure
// it returns null with no codec held, because the previous one is freed before the new one is
// tried.
AVCodecContext* AudioStreamDecoder::openCodec(int32_t index) {
    namespace t = mediaTexts;
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    const AVStream* stream = demuxer_->formatContext()->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    ZT_ASSERT(parameters->codec_type == AVMEDIA_TYPE_AUDIO,
              "AudioStreamDecoder::openCodec on a stream that is no audio");
    if (codecContext_ && codecStream_ == index) return codecContext_;
    freeCodec();
    const AVCodec* codec = ff.avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        logLine(t::logNoAudioDecoder + intToStr(parameters->codec_id) + t::logOfStream + intToStr(index));
        return nullptr;
    }
    AVCodecContext* context = makeStreamCodecContext(stream, codec);
    if (!context) return nullptr;
    const int result = ff.avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        logLine(t::logAudioCodecNotOpened + ffmpegErrorText(intToStr(index), result));
        // The context is not in codecContext_ yet, so freeCodec would not find it.
        ff.avcodec_free_context(&context);
        return nullptr;
    }
    codecContext_ = context;
    codecStream_ = index;
    return context;
}

// Runs on every decode; once a stream is selected and its codec is open, both callbacks just
// return what is there.
bool AudioStreamDecoder::prepareReader() {
    return prepareStreamReader(
        demuxer_->reader(), [this] { return selectDefaultStream(-1); }, [this](int32_t i) { return openCodec(i); });
}

// Fills chunk_ with all the PCM that one packet yields. False means the end, no usable stream, or
// an error; after an error in a later frame, the chunk still holds what was converted before it.
bool AudioStreamDecoder::decode() {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    if ((demuxer_->ended() && demuxer_->readFailedOnce()) || !prepareReader()) return false;
    // Allocated once and reused: avcodec_receive_frame releases the frame's previous buffers
    // before filling it.
    if (!frame_) frame_ = ff.av_frame_alloc();
    resetChunk();
    if (!frame_) return false;
    int result = 0;
    for (;;) {
        if (!demuxer_->readPacket()) return false;
        result = ff.avcodec_receive_frame(codecContext_, frame_);
        // EAGAIN means the codec needs more input before it can give a frame, so this packet is
        // dropped and the next one read. Any other error leaves the loop with the packet kept.
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) break;
        demuxer_->dropPacket();
    }
    // The packet stays for the next call, which gives the decoder the chance to go on.
    if (result < 0) return false;
    const AVPacket* packet = demuxer_->reader().packet;
    const AVStream* stream = demuxer_->formatContext()->streams[currentStream_];
    // The decoding time is preferred and the presentation time stands in when it is missing. All
    // packet fields are copied here, before dropPacket below.
    chunk_.time = streamTimeUs(stream, packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts);
    chunk_.packetDts = packet->dts;
    chunk_.packetPts = packet->pts;
    // Every frame the packet gives goes into the one chunk.
    int32_t total = 0;
    for (;;) {
        // total is the byte offset of the next frame: with two frames of 4096 bytes, the first
        // goes to 0 and the second to 4096. A return of 0 ends the loop as a success, a negative
        // one as an error.
        const int32_t appended = convertSamples(total, frame_);
        if (appended <= 0) {
            result = appended;
            break;
        }
        total += appended;
        result = ff.avcodec_receive_frame(codecContext_, frame_);
        if (result < 0) break;
    }
    demuxer_->dropPacket();
    // In microseconds: 4096 bytes at 2 bytes a sample, 44100 Hz and 2 channels are 1024 samples
    // per channel, or 23220.
    if (chunk_.bytesPerSample > 0)
        chunk_.duration = std::llround(static_cast<double>(chunk_.size) * 1e6 / chunk_.bytesPerSample /
                                       outputSampleRate_ / outputChannels_);
    chunk_.valid = true;
    ++decodedPackets_;
    // EAGAIN and EOF are the normal ways to run out of frames, not failures.
    return result == 0 || result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

// Appends one frame in the output format at the byte offset. Returns the number of bytes added, 0
// for an empty frame, or a negative value on failure. A frame already in the output format is
// copied; any other goes through the resampler.
int32_t AudioStreamDecoder::convertSamples(int32_t offset, const AVFrame* frame) {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    if (frame->nb_samples <= 0) return 0;
    // A native layout holds no memory of its own: a plain copy is a whole one. A layout of no
    // known order, or one that names more or fewer channels than the frame has, is read as the
    // usual layout of that many channels.
    const int32_t channels = frame->ch_layout.nb_channels;
    AVChannelLayout layout{};
    // Each set bit of the mask names one channel: 0x3 has two bits and fits a stereo frame, but
    // with 6 channels it is replaced by the default 6-channel layout.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && __builtin_popcountll(frame->ch_layout.u.mask) == channels)
        layout = frame->ch_layout;
    else
        ff.av_channel_layout_default(&layout, channels);

    ResamplerInput& input = resamplerInput_;
    // A resampler is bound to one input format, so any change discards it. The new format is only
    // recorded here; resamplerFor builds from it if a conversion turns out to be needed.
    if (ff.av_channel_layout_compare(&layout, &input.channelLayout) != 0 || channels != input.channels ||
        frame->sample_rate != input.sampleRate || frame->format != input.sampleFormat) {
        freeResampler();
        ff.av_channel_layout_uninit(&input.channelLayout);
        ff.av_channel_layout_copy(&input.channelLayout, &layout);
        input.channels = channels;
        input.sampleRate = frame->sample_rate;
        input.sampleFormat = frame->format;
    }
    if (outputChannelLayout_.nb_channels == 0) ff.av_channel_layout_default(&outputChannelLayout_, outputChannels_);

    // The output format is interleaved: a frame already in it is one plane of bytes.
    if (ff.av_channel_layout_compare(&layout, &outputChannelLayout_) == 0 && channels == outputChannels_ &&
        frame->sample_rate == outputSampleRate_ && frame->format == outputSampleFormat_) {
        // Alignment 1 gives the exact size without padding: 1024 stereo samples are 4096 bytes.
        const int size = ff.av_samples_get_buffer_size(nullptr, channels, frame->nb_samples, outputFormat, 1);
        if (size < 0) return size;
        return append(offset, frame->data[0], size);
    }

    SwrContext* resampler = resamplerFor(frame);
    // decode treats -1 as an error, since it is neither EAGAIN nor EOF.
    if (!resampler) return -1;
    // The resampler was made for this rate, which it takes only above 0.
    const int64_t outCount =
        int64_t{outputSampleRate_} * frame->nb_samples / frame->sample_rate + resamplerSlackSamples;
    const int size =
        outCount <= std::numeric_limits<int>::max()
            ? ff.av_samples_get_buffer_size(nullptr, outputChannels_, static_cast<int>(outCount), outputFormat, 0)
            : AVERROR(ENOMEM);
    if (size < 0) {
        logLine(mediaTexts::logNoConversionMemory);
        return size;
    }
    // Reuses the buffer when it is large enough, otherwise replaces it without keeping the
    // contents. That is enough here, as append copies the result out before the next frame.
    ff.av_fast_malloc(&conversionBuffer_, &conversionBufferSize_, static_cast<size_t>(size));
    if (!conversionBuffer_) {
        logLine(mediaTexts::logNoConversionMemory);
        return AVERROR(ENOMEM);
    }
    // Interleaved output has a single plane, so the address of the one pointer serves as the plane
    // array. The input uses extended_data because planar audio can have more planes than data
    // holds.
    const int converted = ff.swr_convert(resampler, &conversionBuffer_, static_cast<int>(outCount),
                                         const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted < 0) {
        logLine(ffmpegErrorText(mediaTexts::logResamplingFailed, converted));
        return converted;
    }
    // A completely filled buffer suggests that the resampler holds back more than the slack allows
    // for; starting it anew drops that remainder instead of letting it build up.
    if (converted == outCount) ff.swr_init(resampler);
    return append(offset, conversionBuffer_, converted * outputChannels_ * ff.av_get_bytes_per_sample(outputFormat));
}

// Returns the resampler for the recorded input format, making it on first use. convertSamples must
// have set both channel layouts before. After a failure null is stored, so the next frame tries
// again.
SwrContext* AudioStreamDecoder::resamplerFor(const AVFrame* frame) {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    SwrContext*& resampler = resamplerInput_.resampler;
    if (resampler) return resampler;
    SwrContext* made = nullptr;
    if (frame->sample_rate <= mediaTexts::largestResampledRate &&
        ff.swr_alloc_set_opts2(&made, &outputChannelLayout_, outputFormat, outputSampleRate_,
                               &resamplerInput_.channelLayout, static_cast<AVSampleFormat>(frame->format),
                               frame->sample_rate, 0, nullptr) >= 0 &&
        made) {
        const int result = ff.swr_init(made);
        if (result < 0) {
            logLine(ffmpegErrorText(mediaTexts::logResamplerNotStarted, result));
            // Also sets made to null, which leads to the log line below and a null result.
            ff.swr_free(&made);
        }
    }
    if (!made) logLine(mediaTexts::logNoResampler);
    resampler = made;
    return made;
}

int32_t AudioStreamDecoder::append(int32_t offset, const uint8_t* bytes, int32_t count) {
    int32_t end = 0;
    // The offset and sizes are 32-bit: 2147483000 + 4096 would pass 2147483647 and is refused
    // before anything is written.
    if (__builtin_add_overflow(offset, count, &end)) {
        logLine(mediaTexts::logNoConversionMemory);
        return AVERROR(ENOMEM);
    }
    // Grows to exactly the size needed and never shrinks, so later chunks, which start again at
    // offset 0, reuse the space. If av_realloc fails, the old block stays valid and owned.
    if (!accumulated_ || end > accumulatedCapacity_) {
        void* grown = ffmpegEntryTable.av_realloc(accumulated_, static_cast<size_t>(end));
        if (!grown) {
            logLine(mediaTexts::logNoConversionMemory);
            return AVERROR(ENOMEM);
        }
        accumulated_ = static_cast<uint8_t*>(grown);
        accumulatedCapacity_ = end;
    }
    if (count > 0) std::memcpy(accumulated_ + offset, bytes, static_cast<size_t>(count));
    // Set on every append, because growing may have moved the buffer.
    chunk_.data = accumulated_;
    chunk_.size = end;
    return count;
}

// Goes to a time in microseconds, the unit of chunk_.time, and leaves the chunk reached there in
// chunk_. Reaching the end of the stream first also counts as success.
bool AudioStreamDecoder::seek(int64_t time) {
    namespace t = mediaTexts;
    // For this one codec a decode comes first if nothing has been decoded yet, so that the
    // demuxer's seek gets an open codec context. Its result does not matter.
    if (!frame_ && !codecContext_ && streamInfo_.codecName == t::seekDecodeFirstCodec) decode();
    const bool sought = demuxer_->seek(codecContext_, seekStream_, time, 0);
    resetChunk();
    // A stream that nothing has been read of is at its start.
    if (!sought && !(decodedPackets_ == 0 && time == 0)) return false;
    // Forward to the packet of the time. A stream that keeps failing, or whose packets carry no
    // time, would never get there short of its end.
    int64_t previous = chunk_.time;
    for (int32_t stalled = 0;;) {
        const bool decoded = decode();
        // With chunks at 0, 23220 and 46440 and a time of 30000, the first two are decoded and
        // overwritten and the third ends the loop. A time of 0 or less stops after one decode.
        if (demuxer_->ended() || time <= 0 || (chunk_.time != AV_NOPTS_VALUE && chunk_.time >= time)) return true;
        // Only a successful decode with a new time counts as progress and sets the count back to
        // 0.
        stalled = decoded && chunk_.time != previous ? 0 : stalled + 1;
        if (stalled >= t::seekStallLimit) return true;
        previous = chunk_.time;
    }
}

void AudioStreamDecoder::teardown() {
    // Must come before demuxer_ is released, since close and the refreshInfo it calls both
    // dereference it.
    close();
    demuxer_.reset();
    RefCountedObject::teardown();
}

} // namespace zt
