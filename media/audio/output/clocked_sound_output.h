#pragma once
// ClockedSoundOutput: the master play clock. A silent looping buffer plays while a 10 ms thread
// samples its play cursor; the clock itself runs on the tick count and is pulled 1 ms per update
// toward the time the audio cursor reports, so it follows the sound device without ever jumping.
#include <atomic>
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/threads/sync.h"
#include "host/dsound/dsound.h"
#include "host/kernel/files.h"
#include "media/audio/format/wave_format.h"

namespace zt {

// The format of the clock's buffer; its byte rate also converts cursor bytes to milliseconds.
const WaveFormat& clockFormat();

class ClockedSoundOutput : public RefCountedObject {
public:
    // Raises an exception when the device is not a DirectSoundDevice or the silent buffer cannot
    // be made.
    static Ref<ClockedSoundOutput> create(RefCountedObject* device);

    // The master clock in ms: 0 from start until the cursor is seen moving.
    virtual int32_t smoothClock();
    virtual void setPosition(int32_t ms);
    virtual bool isPlaying();
    // Plays from the start position (the one stop left, or setPosition's).
    virtual void start();
    virtual void stop();
    // The time the audio cursor gives, extrapolated with the tick count since its last sample.
    virtual int32_t position();

    // One step of the clock thread, run every 10 ms.
    void update();

protected:
    void teardown() override;

private:
    ClockedSoundOutput() = default;
    static uint32_t threadBody(void* self);
    void stopThread();
    uint32_t readPlayCursor();

    host::IDirectSound8* sound_ = nullptr;
    host::IDirectSoundBuffer* buffer_ = nullptr;
    int32_t bufferBytes_ = 0;
    int32_t lastSampleTick_ = 0;
    int32_t lastCursor_ = -1;
    Ref<CriticalSection> lock_;
    int32_t wrapOffset_ = 0;
    host::HANDLE thread_ = 0;
    uint32_t threadId_ = 0;
    host::HANDLE stopEvent_ = 0;
    int32_t counter_ = 0;
    std::atomic<bool> playing_{false};
    std::atomic<int32_t> startPosition_{0};
    // Written by update and setPosition, read by smoothClock on any thread.
    std::atomic<int32_t> tickBase_{0};
    int32_t cursorOffset_ = 0;
    std::atomic<bool> firstUpdatePending_{true};
};

} // namespace zt
