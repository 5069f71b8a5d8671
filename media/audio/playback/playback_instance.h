#pragma once
// PlaybackInstance: one playing copy of a voice. It decodes the voice's source into PCM at the
// played format (8- and 16-bit PCM as they are, everything else as 16-bit PCM at the source's
// rate and channels), applies the fade ramps and streams the result into an output stream of its
// own, whose timer thread calls its three fill callbacks. Once its sound has ended (a finished
// fade-out or the end of the source) it works out how long the queued output still plays and
// hands itself to the audio worker, which gives it back to the voice once that time has passed.
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/audio/decoders/audio_decoder.h"
#include "media/audio/format/audio_format_info.h"
#include "media/audio/format/wave_format.h"
#include "media/audio/output/sound_device.h"
#include "media/audio/output/sound_stream.h"
#include "media/audio/worker/audio_worker_thread.h"

namespace zt {

class SoundManager;
class Voice;

// Makes a decoder for a source that the application supplies itself (one the external-source
// hook claimed); null unless the application sets it.
using AlternativeDecoderHook = Ref<AudioDecoder> (*)(SoundManager* manager, const String& name);
extern AlternativeDecoderHook alternativeDecoderHook;

class PlaybackInstance : public RetirableInstance {
public:
    enum State : uint8_t { stateNew = 0, statePlaying = 1, stateStopping = 2 };

    // The output stream comes from the device; wasCreated tells whether it has a buffer to play.
    static Ref<PlaybackInstance> create(Voice* voice, DirectSoundDevice& device, const AudioFormatInfo& info);

    bool wasCreated() const { return created_; }
    // Opens the source through the manager's opener and makes its decoder; false when no decoder
    // can be made or it refuses the format. Exceptions of the opener or the decoder pass through.
    bool open(const String& name);
    // State 0 only: positions the decoder and decodes the stream's initial fill ahead.
    void seek(int32_t ms);
    // Plays, ramping up over ms (a one-frame ramp for 0).
    void fadeIn(int32_t ms);
    // Ramps down from the current gain over ms, including the audio already queued.
    void fadeOut(int32_t ms);
    int32_t position();
    void setGain(float volume);

    bool isRetired() override;
    void removeFromVoice() override;

    State state() const { return state_; }
    bool reachedEnd() const { return reachedEnd_; }
    const WaveFormat& outputFormat() const { return outputFormat_; }
    int32_t fadeInFrames() const { return fadeInLength_; }
    int32_t fadeOutFrames() const { return fadeOutLength_; }
    float gain() const { return gain_; }
    float gainStep() const { return gainStep_; }
    // -1 until the end is known.
    int32_t drainTime() const { return drainTime_; }
    DirectSoundStream& outputStream() { return *stream_; }

protected:
    // The output stream first (its thread and buffer stop), then the decoder and the pre-buffer;
    // the source goes back through the manager's closer while the voice still has a manager.
    void teardown() override;

private:
    PlaybackInstance(Voice* voice, const AudioFormatInfo& info);

    void startFill(uint8_t* buffer, uint32_t bytes);
    void fill(uint8_t* buffer, uint32_t bytes);
    void rewriteForFadeOut(uint8_t* buffer, uint32_t bytes);
    // Copies bytes from source to target through the running ramps.
    void applyGain(const uint8_t* source, uint8_t* target, uint32_t bytes);
    void stepRamp(uint32_t bytesHandled);
    void endFadeOut(uint32_t bytePosition);
    void computeDrain(uint32_t bytePosition);
    // Frames of the output rate in ms; at least 1 for 0.
    int32_t framesOf(int32_t ms) const;

    Voice* voice_;
    Ref<DirectSoundStream> stream_;
    bool created_ = false;
    String name_;
    Ref<Stream> sourceStream_;
    // Written by the voice under its lock, read there too.
    std::atomic<State> state_{stateNew};
    // The ramp is shared between the caller's thread, the stream's timer thread and the worker.
    std::atomic<int32_t> fadeOutLength_{0};
    std::atomic<int32_t> drainTime_{-1};
    std::atomic<int32_t> drainStart_{0};
    std::atomic<bool> fadeOutPending_{false};
    std::atomic<bool> reachedEnd_{false};
    std::atomic<float> gain_{0};
    std::atomic<int32_t> fadeInLength_{0};
    std::atomic<float> gainStep_{0};
    int32_t basePosition_ = 0;
    AudioFormatInfo formatInfo_;
    Ref<AudioDecoder> decoder_;
    WaveFormat outputFormat_;
    uint32_t frameBytes_ = 0;
    std::atomic<bool> fadingOut_{false};
    std::atomic<bool> fadingIn_{false};
    std::unique_ptr<uint8_t[]> preBuffer_;
    uint32_t preBufferBytes_ = 0;
};

} // namespace zt
