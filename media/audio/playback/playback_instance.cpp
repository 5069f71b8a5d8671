/*
 * Turns a decoder's output into faded PCM for one output stream and finds the moment when the last
 * queued byte has been heard. Control runs from create and open through an optional seek to
 * fadeIn, which starts the stream; from then on the stream's callbacks pull data through
 * applyGain, and stepRamp moves the gain after each faded frame. A finished fade-out or an
 * exhausted decoder leads to endFadeOut, which sets the drain time and hands the instance to the
 * audio worker. The worker's isRetired and removeFromVoice then rely on that drain time, while the
 * ramp fields are shared atomics.
 */
#include "media/audio/playback/playback_instance.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/threads/clock.h"
#include "media/audio/decoders/decoder_factory.h"
#include "media/audio/playback/gain_ramp.h"
#include "media/audio/playback/sound_manager.h"
#include "media/audio/playback/voice.h"
#include "media/audio/streams/audio_stream_manager.h"
#include "media/audio/worker/audio_progress.h"

namespace zt {

AlternativeDecoderHook alternativeDecoderHook = nullptr;

namespace {

int32_t lowTickCount() {
    return static_cast<int32_t>(static_cast<uint32_t>(tickCountMs()));
}

} // namespace

PlaybackInstance::PlaybackInstance(Voice* voice, const AudioFormatInfo& info)
    : voice_(voice)
    , formatInfo_(info)
    , outputFormat_(playedWaveFormat(info.waveFormat)) {
    // 16 bits and 2 channels make frames of 4 bytes; the ramps step once for each such frame, so
    // both channels get the same gain.
    frameBytes_ = outputFormat_.bitsPerSample * outputFormat_.channels / 8u;
}

Ref<PlaybackInstance> PlaybackInstance::create(Voice* voice, DirectSoundDevice& device, const AudioFormatInfo& info) {
    Ref<PlaybackInstance> instance = Ref<PlaybackInstance>::adopt(new PlaybackInstance(voice, info));
    PlaybackInstance* self = instance.get();
    self->stream_ = device.createStream(self->outputFormat_);
    // The callbacks hold a bare pointer, so the stream does not keep its instance alive. In return
    // the stream must be gone before the members that the callbacks use, which is why teardown
    // resets it first.
    self->stream_->setCallbacks(
        [self](DirectSoundStream&, uint8_t* data, uint32_t bytes) { self->startFill(data, bytes); },
        [self](DirectSoundStream&, uint8_t* data, uint32_t bytes) { self->rewriteForFadeOut(data, bytes); },
        [self](DirectSoundStream&, uint8_t* data, uint32_t bytes) { self->fill(data, bytes); });
    // A stream without a buffer would never call back, so the instance would never end.
    self->created_ = self->stream_->hasBuffer();
    return instance;
}

bool PlaybackInstance::open(const String& name) {
    ZT_ASSERT(voice_ != nullptr, "a playback instance needs its voice");
    SoundManager* manager = voice_->manager();
    ZT_ASSERT(manager != nullptr, "a playback instance opens only for a voice of a manager");
    name_ = name;
    // A name claimed by the hook leaves sourceStream_ null, and the decoder is then chosen below
    // without a stream.
    if (!(externalSourceHook && externalSourceHook(name))) {
        const String source = stripQueryPart(name);
        if (formatInfo_.embedded && formatInfo_.typeCode == audioTypeMp3 && formatInfo_.dataOffset != 0) {
            sourceStream_ = audioStreamManager().openOffsetStream(manager, source, manager->sourceOpener(),
                                                                  static_cast<int32_t>(formatInfo_.dataOffset));
            // The opened stream has already been given the offset. Clearing it keeps the decoder,
            // which receives the same format info, from being told to skip those bytes again.
            formatInfo_.dataOffset = 0;
        } else {
            sourceStream_ = audioStreamManager().openStream(manager, source, manager->sourceOpener());
        }
    }
    // With no stream and this hook set, the hook's answer is final: a null from it makes open fail
    // without trying the decoder factory.
    if (!sourceStream_ && alternativeDecoderHook)
        decoder_ = alternativeDecoderHook(manager, name);
    else if (audioDecoderFactoryHook)
        decoder_ = audioDecoderFactoryHook(sourceStream_.get(), name, formatInfo_);
    if (!decoder_) return false;
    decoder_->setSourceStream(sourceStream_.get());
    return decoder_->open(formatInfo_);
}

void PlaybackInstance::seek(int32_t ms) {
    ZT_ASSERT(state_ == stateNew, "only a new playback instance can seek");
    basePosition_ = ms;
    decoder_->seek(static_cast<uint32_t>(std::max(ms, 0)));
    const uint32_t n = stream_->initialFillBytes();
    // A repeated seek before the start reuses the buffer and overwrites what the earlier one
    // decoded.
    if (!preBuffer_) {
        preBuffer_ = std::make_unique<uint8_t[]>(n);
        preBufferBytes_ = n;
    }
    reachedEnd_ = !decoder_->decode(n);
    AudioByteBuffer& output = decoder_->outputBuffer();
    std::memcpy(preBuffer_.get(), output.data(), std::min(n, preBufferBytes_));
    // What was copied ahead must leave the decoder's output, or the first regular fill would play
    // it a second time.
    output.consume(n);
}

int32_t PlaybackInstance::framesOf(int32_t ms) const {
    // Computed in 64 bits because 48000 Hz times 60000 ms is already beyond 32 bits. 250 ms at
    // 44100 Hz give 11025 frames.
    const int64_t frames = int64_t{outputFormat_.samplesPerSec} * ms / 1000;
    return frames == 0 ? 1 : static_cast<int32_t>(frames);
}

void PlaybackInstance::fadeIn(int32_t ms) {
    // Must come before the state change, since seek asserts a new instance. The ramp is likewise
    // complete before the stream starts, because the initial fill already runs through it.
    if (!preBuffer_) seek(0);
    state_ = statePlaying;
    const int32_t length = framesOf(ms);
    fadeInLength_ = length;
    if (length > 0) {
        gain_ = 0;
        // With 4 frames the step is 0.25: the frames play at 0, 0.25, 0.5 and 0.75, and the ramp
        // ends as the gain reaches 1.
        gainStep_ = 1.0f / static_cast<float>(length);
    }
    fadingIn_ = length > 0;
    stream_->start();
}

void PlaybackInstance::fadeOut(int32_t ms) {
    const int32_t length = framesOf(ms);
    if (length <= 0) return;
    fadeOutLength_ = length;
    fadingIn_ = false;
    // The step is measured for a fall from 1 to 0, so a fade that begins at gain 0.5 reaches
    // silence in about half the given time.
    gainStep_ = 1.0f / static_cast<float>(length);
    state_ = stateStopping;
    fadeOutPending_ = true;
    // Last, because the rewrite that this requests needs the new step. fadingOut_ is left to that
    // rewrite, so that the fade begins in the audio already queued and not in a later fill.
    stream_->beginFadeOut();
}

int32_t PlaybackInstance::position() {
    // The stream counts from its own start: after a seek to 30000 and 1500 ms of output this gives
    // 31500.
    return stream_->position() + basePosition_;
}

void PlaybackInstance::setGain(float volume) {
    stream_->setVolume(volume);
}

bool PlaybackInstance::isRetired() {
    const int32_t drain = drainTime_;
    // In unsigned 32 bits, so that the wrap of the low tick count is harmless.
    const uint32_t since = static_cast<uint32_t>(lowTickCount()) - static_cast<uint32_t>(drainStart_.load());
    return drain >= 0 && since > static_cast<uint32_t>(drain);
}

void PlaybackInstance::removeFromVoice() {
    // The voice frees this instance during the call, so no member may be touched after it.
    voice_->removeInstance(this);
}

// An end of source met while decoding ahead is not acted on here; the next regular fill asks the
// decoder again and handles it.
void PlaybackInstance::startFill(uint8_t* buffer, uint32_t bytes) {
    const uint32_t given = preBuffer_ ? std::min(bytes, preBufferBytes_) : 0;
    if (given > 0) applyGain(preBuffer_.get(), buffer, given);
    // Only the initial fill's size was decoded ahead; anything beyond it is silence.
    if (given < bytes) std::memset(buffer + given, outputFormat_.bitsPerSample == 8 ? 128 : 0, bytes - given);
    preBuffer_.reset();
    preBufferBytes_ = 0;
}

void PlaybackInstance::fill(uint8_t* buffer, uint32_t bytes) {
    reachedEnd_ = !decoder_->decode(bytes);
    AudioByteBuffer& output = decoder_->outputBuffer();
    applyGain(output.data(), buffer, bytes);
    // After applyGain, which reads straight from the decoder's buffer.
    output.consume(bytes);
    // Position 0 adds nothing for this block, unlike the end of a ramp, which passes the bytes
    // handled so far. Repeated calls from later fills change nothing once the drain is known and
    // no fade-out is pending.
    if (reachedEnd_) endFadeOut(0);
}

void PlaybackInstance::rewriteForFadeOut(uint8_t* buffer, uint32_t bytes) {
    fadingOut_ = true;
    fadingIn_ = false;
    applyGain(buffer, buffer, bytes);
}

void PlaybackInstance::applyGain(const uint8_t* source, uint8_t* target, uint32_t bytes) {
    if (!fadingIn_ && !fadingOut_) {
        if (source != target) std::memmove(target, source, bytes);
        return;
    }
    // A requested fade-out also governs the fills that follow its rewrite.
    if (fadeOutLength_ > 0) {
        fadingIn_ = false;
        fadingOut_ = true;
    }
    const uint32_t frames = frameBytes_ > 0 ? bytes / frameBytes_ : 0;
    const uint16_t channels = outputFormat_.channels;
    if (outputFormat_.bitsPerSample == 8) {
        // Runs on after a fade-in has finished within the block: the gain is then 1, which leaves
        // the samples as they are.
        for (uint32_t frame = 0; frame < frames; ++frame) {
            const uint32_t at = frame * frameBytes_;
            const float gain = gain_;
            for (uint16_t c = 0; c < channels; ++c) target[at + c] = scaleSample8(source[at + c], gain);
            stepRamp(at + frameBytes_);
        }
        return;
    }
    ZT_ASSERT(outputFormat_.bitsPerSample == 16, "the fade ramps take 8- or 16-bit samples only");
    uint32_t frame = 0;
    for (; frame < frames && (fadingIn_ || fadingOut_); ++frame) {
        const uint32_t at = frame * frameBytes_;
        const float gain = gain_;
        for (uint16_t c = 0; c < channels; ++c) {
            int16_t sample = 0;
            // Copied bytewise because the byte pointers need not be aligned for 16-bit access.
            // Source and target may be the same buffer, as each sample is read before it is
            // written.
            std::memcpy(&sample, source + at + 2u * c, sizeof sample);
            sample = scaleSample16(sample, gain);
            std::memcpy(target + at + 2u * c, &sample, sizeof sample);
        }
        stepRamp(at + frameBytes_);
    }
    const uint32_t done = frame * frameBytes_;
    // A fade-in that ends within the block leaves the remaining frames at full level, so they are
    // moved unscaled.
    if (done < bytes && source != target) std::memmove(target + done, source + done, bytes - done);
}

void PlaybackInstance::stepRamp(uint32_t bytesHandled) {
    reportAudioProgress(static_cast<int32_t>(bytesHandled));
    if (fadingIn_) {
        const float gain = gain_ + gainStep_;
        if (gain >= 1.0f) {
            fadingIn_ = false;
            gain_ = 1.0f;
        } else {
            gain_ = gain;
        }
    }
    if (fadingOut_) {
        const float gain = gain_ - gainStep_;
        if (gain <= 0.0f) {
            // fadingOut_ stays set, so the frames after the end are scaled by 0 and the stream
            // goes on with silence until it is torn down.
            endFadeOut(bytesHandled);
            gain_ = 0.0f;
        } else {
            gain_ = gain;
        }
    }
}

void PlaybackInstance::computeDrain(uint32_t bytePosition) {
    const int32_t drain = drainTimeMs(int64_t{stream_->queuedBytes()} + bytePosition, outputFormat_.avgBytesPerSec);
    // The start first: the worker reads the time first, and must never pair it with an old start.
    drainStart_ = lowTickCount();
    drainTime_ = drain;
}

void PlaybackInstance::endFadeOut(uint32_t bytePosition) {
    // -1 marks an instance not yet handed over, so it reaches the worker once. If the source ended
    // first and a fade-out finishes during the drain, the second branch just measures the drain
    // anew.
    if (drainTime_ == -1) {
        computeDrain(bytePosition);
        // Qualified: the base class has a member of the same name, for its memory.
        zt::retireInstance(audioWorker(), this);
    } else if (fadeOutPending_) {
        computeDrain(bytePosition);
    }
    // Cleared so that the silent frames after the ramp, which come here again, do not keep pushing
    // the drain time back.
    fadeOutPending_ = false;
}

void PlaybackInstance::teardown() {
    stream_.reset();
    decoder_.reset();
    preBuffer_.reset();
    if (sourceStream_) {
        SoundManager* manager = voice_ ? voice_->manager() : nullptr;
        // Without a manager there is no closer to give the source to: it is simply released.
        audioStreamManager().closeStream(manager, std::move(sourceStream_),
                                         manager ? manager->sourceCloser() : AudioSourceCloser{});
    }
    RefCountedObject::teardown();
}

} // namespace zt
