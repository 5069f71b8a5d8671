#pragma once
// DirectSoundStream: a looping buffer of two seconds that its timer thread keeps filled from the
// owner's callbacks, right up to the play cursor, at most half a second per tick. It keeps a
// millisecond play position across the buffer's wraps, and can have queued audio rewritten from
// 25 ms after the write cursor so that a fade-out is heard at once rather than after the queue.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/threads/sync.h"
#include "host/dsound/dsound.h"
#include "media/audio/format/wave_format.h"

namespace zt {

class DirectSoundDevice;
class TimerThread;

// Volumes: an amplitude of 0..1 to hundredths of a decibel (at or below the silent value -10000,
// else clamped to -10000..0), and back.
int32_t volumeToHundredths(float volume);
float hundredthsToVolume(int32_t hundredths);

class DirectSoundStream : public RefCountedObject {
public:
    // Called on the timer thread, inside the stream's lock, with a part of the locked buffer to
    // write in full.
    using Callback = std::function<void(DirectSoundStream& stream, uint8_t* data, uint32_t bytes)>;

    // Raises an exception when the device is not a DirectSoundDevice. A stream whose buffer could
    // not be made is still made: it has no buffer and never calls back.
    static Ref<DirectSoundStream> create(RefCountedObject* device, int32_t bufferBytes, const WaveFormat& format);

    // Set before start: the initial fill, the rewrite of queued audio after beginFadeOut, and the
    // refills.
    void setCallbacks(Callback startFill, Callback fadeOutRewrite, Callback fill);

    virtual float volume();
    virtual void setVolume(float volume);
    // Starts the timer thread, which fills and plays the buffer. Once only; nothing without a
    // buffer.
    virtual void start();
    // Has the queued audio from 25 ms after the write cursor rewritten on the next tick, which
    // comes at once.
    virtual void beginFadeOut();
    virtual uint32_t initialFillBytes();
    // From the play cursor to the start of the region being written.
    virtual uint32_t queuedBytes();
    // Milliseconds played since start, across wraps; extrapolated since the last cursor sample.
    virtual int32_t position();

    bool hasBuffer() const { return buffer_ != nullptr; }
    // The device the stream plays on (not owned).
    DirectSoundDevice* device() const { return device_; }
    int32_t bufferBytes() const { return bufferBytes_; }
    uint32_t refillCap() const { return refillCap_; }
    // How far after the write cursor the rewrite of a fade-out starts.
    uint32_t rewriteLeadBytes() const;

protected:
    // Stops the buffer and closes the stream inside its lock, so that no tick refills a released
    // buffer, then joins the timer thread.
    void teardown() override;

private:
    DirectSoundStream(DirectSoundDevice& device, int32_t bufferBytes, const WaveFormat& format);

    static void startThunk(void* self);
    static void refillThunk(void* self);
    void onStart();
    void refill();
    void rewriteQueued();
    // Sends each locked part to the callback, with the region mark at its start.
    void fillParts(uint32_t offset, uint32_t bytes, const Callback& callback, uint32_t* firstBytes,
                   uint32_t* secondBytes);
    void trackWrap();
    uint32_t sampleSize() const;
    uint32_t roundToSample(uint32_t bytes) const;

    Callback startFill_;
    Callback fadeOutRewrite_;
    Callback fill_;
    float volume_;
    DirectSoundDevice* device_;
    host::IDirectSound8* sound_ = nullptr;
    host::IDirectSoundBuffer* buffer_ = nullptr;
    int32_t bufferBytes_;
    WaveFormat format_;
    Ref<CriticalSection> lock_;
    // Read by a late tick before it takes the lock.
    std::atomic<bool> closed_{false};
    std::unique_ptr<TimerThread> timer_;
    bool rewriteRequested_ = false;
    uint32_t writePosition_ = 0;
    uint32_t refillCap_;
    Ref<Mutex> positionLock_;
    int32_t wrapOffset_ = 0;
    int32_t lastCursor_ = -1;
    int32_t lastSampleTick_ = 0;
    // Read by queuedBytes from any thread.
    std::atomic<uint32_t> regionMark_{0};
};

} // namespace zt
