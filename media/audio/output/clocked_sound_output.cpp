/*
 * Derives a play clock from the cursor of a looping DirectSound buffer. start plays the buffer and
 * launches a thread that calls update until stop signals its event. update samples the cursor,
 * from which position computes the audio time, and nudges tickBase_, from which smoothClock
 * computes the clock. The cursor fields are guarded by lock_, while the values smoothClock reads
 * are atomic, so it takes no lock. create must succeed before anything else is called, and the
 * thread must have ended before the buffer is released.
 */
#include "media/audio/output/clocked_sound_output.h"

#include <cstring>
#include <utility>

#include "foundation/core/errors.h"
#include "foundation/logging/logging.h"
#include "host/kernel/sync.h"
#include "host/kernel/thread.h"
#include "host/kernel/time.h"
#include "media/audio/output/sound_call.h"
#include "media/audio/output/sound_device.h"
#include "media/media_texts.h"

namespace zt {

namespace {

using host::DWORD;
using host::LONG;

// The newer position query gives a more exact play cursor, and global focus keeps the buffer
// playing when another window is in front.
constexpr DWORD clockBufferFlags =
    host::DSBCAPS_GETCURRENTPOSITION2 | host::DSBCAPS_GLOBALFOCUS | host::DSBCAPS_LOCSOFTWARE;
constexpr uint32_t updateIntervalMs = 10;
// The cursor is sampled on every tenth update, that is every 100 ms.
constexpr int32_t updatesPerSample = 10;
// One lap of the buffer. It must match the two seconds of bytes that create allocates, or every
// wrap would shift the position.
constexpr int32_t wrapMs = 2000;
constexpr uint32_t lostBufferRetryMs = 10;
constexpr uint32_t stopWaitMs = 1000;

int32_t now() {
    return static_cast<int32_t>(host::timeGetTime());
}

} // namespace

const WaveFormat& clockFormat() {
    static const WaveFormat format =
        pcmWaveFormat(mediaTexts::clockRate, mediaTexts::clockChannels, mediaTexts::clockBits);
    return format;
}

Ref<ClockedSoundOutput> ClockedSoundOutput::create(RefCountedObject* device) {
    auto* soundDevice = dynamic_cast<DirectSoundDevice*>(device);
    if (!soundDevice) throw Exception(mediaTexts::notASoundDevice);
    auto clock = Ref<ClockedSoundOutput>::adopt(new ClockedSoundOutput);
    clock->sound_ = soundDevice->soundObject();
    // The device's pointer is kept beyond this call, so it needs a reference of its own; teardown
    // releases it.
    if (clock->sound_) clock->sound_->AddRef();
    clock->lock_ = makeRef<CriticalSection>();
    clock->tickBase_ = now();
    clock->bufferBytes_ = static_cast<int32_t>(2 * clockFormat().avgBytesPerSec);
    host::WAVEFORMATEX waveFormat;
    // A plain byte copy, which relies on both records having the same size and layout.
    std::memcpy(&waveFormat, &clockFormat(), sizeof waveFormat);
    const host::DSBUFFERDESC description{sizeof(host::DSBUFFERDESC),
                                         clockBufferFlags,
                                         static_cast<DWORD>(clock->bufferBytes_),
                                         0,
                                         &waveFormat,
                                         host::GUID_NULL};
    if (clock->sound_)
        loggedSoundCall(mediaTexts::soundCallCreateBuffer,
                        [&] { return clock->sound_->CreateSoundBuffer(&description, &clock->buffer_, nullptr); });
    if (!clock->buffer_) throw Exception(mediaTexts::noClockBuffer);
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    host::IDirectSoundBuffer* buffer = clock->buffer_;
    if (loggedSoundCall(mediaTexts::soundCallLock, [&] {
            return buffer->Lock(0, static_cast<DWORD>(clock->bufferBytes_), &part1, &bytes1, &part2, &bytes2, 0);
        }) == host::DS_OK) {
        // A lock may come back in two parts when it crosses the buffer's end, so both are cleared.
        if (part1) std::memset(part1, 0, bytes1);
        if (part2) std::memset(part2, 0, bytes2);
        loggedSoundCall(mediaTexts::soundCallUnlock, [&] { return buffer->Unlock(part1, bytes1, part2, bytes2); });
    }
    return clock;
}

int32_t ClockedSoundOutput::smoothClock() {
    if (firstUpdatePending_) return 0;
    return now() - tickBase_;
}

void ClockedSoundOutput::setPosition(int32_t ms) {
    {
        CriticalSectionGuard guard(*lock_);
        wrapOffset_ = ms;
    }
    startPosition_ = ms;
    // Makes smoothClock answer ms at this moment once the cursor has been seen moving.
    tickBase_ = now() - ms;
}

bool ClockedSoundOutput::isPlaying() {
    return playing_;
}

void ClockedSoundOutput::start() {
    if (!buffer_ || thread_) return;
    playing_ = true;
    auto play = [&] {
        return loggedSoundCall(mediaTexts::soundCallPlay, [&] { return buffer_->Play(0, 0, host::DSBPLAY_LOOPING); });
    };
    // Repeats for as long as the buffer is lost; any other result ends the loop, success or not.
    while (play() == host::DSERR_BUFFERLOST) {
        loggedSoundCall(mediaTexts::soundCallRestore, [&] { return buffer_->Restore(); });
        host::Sleep(lostBufferRetryMs);
    }
    counter_ = 0;
    // With the flag down, the update below skips the wait for the cursor and makes one ordinary
    // step. The flag then goes up again for the thread, which does not exist yet.
    firstUpdatePending_ = false;
    setPosition(startPosition_);
    update();
    firstUpdatePending_ = true;
    stopEvent_ = host::CreateEventW(nullptr, false, false, nullptr);
    // Created suspended, so that thread_ and threadId_ are stored before the body runs.
    thread_ = host::CreateThread(nullptr, 0, threadBody, this, host::CREATE_SUSPENDED, &threadId_);
    if (thread_) host::ResumeThread(thread_);
}

void ClockedSoundOutput::stop() {
    if (!buffer_) return;
    // Taken while playing_ still holds, since position would otherwise return the old start
    // position.
    startPosition_ = position();
    playing_ = false;
    // Must come before the lock is taken: the thread needs the same lock in update, and waiting
    // for it while holding the lock could block both.
    stopThread();
    CriticalSectionGuard guard(*lock_);
    loggedSoundCall(mediaTexts::soundCallStop, [&] { return buffer_->Stop(); });
    loggedSoundCall(mediaTexts::soundCallSetPosition, [&] { return buffer_->SetCurrentPosition(0); });
    // No cursor sample is valid any more, so position stops extrapolating and the next run sees no
    // false wrap.
    lastCursor_ = -1;
}

int32_t ClockedSoundOutput::position() {
    if (!buffer_) return 0;
    if (!playing_) return startPosition_;
    CriticalSectionGuard guard(*lock_);
    // Unsigned arithmetic keeps the tick difference right when the tick count wraps. Cursor bytes
    // become ms without a large product: at 176400 bytes per second, 88200 * 10 / 1764 = 500.
    uint32_t ms = static_cast<uint32_t>(wrapOffset_);
    if (lastCursor_ >= 0)
        ms += static_cast<uint32_t>(now()) +
              static_cast<uint32_t>(lastCursor_) * 10u / (clockFormat().avgBytesPerSec / 100u) -
              static_cast<uint32_t>(lastSampleTick_);
    return static_cast<int32_t>(ms);
}

uint32_t ClockedSoundOutput::readPlayCursor() {
    DWORD play = 0;
    DWORD write = 0;
    loggedSoundCall(mediaTexts::soundCallGetPosition, [&] { return buffer_->GetCurrentPosition(&play, &write); });
    return play;
}

void ClockedSoundOutput::update() {
    if (!buffer_) return;
    // The calls to position below take this lock again, so it has to be one its owner can
    // re-enter.
    CriticalSectionGuard guard(*lock_);
    if (firstUpdatePending_) {
        const uint32_t cursor = readPlayCursor();
        // The buffer has not started moving.
        if (cursor == 0) return;
        firstUpdatePending_ = false;
        lastCursor_ = static_cast<int32_t>(cursor);
        lastSampleTick_ = now();
        tickBase_ = now() - startPosition_;
        // Takes out what the cursor had already covered when first seen. Starting at 5000 with the
        // cursor at 30 ms, position gives 5030, the offset is 30, and target and clock both begin
        // at 5000.
        cursorOffset_ = position() - startPosition_;
    }
    const int32_t target = position() - cursorOffset_;
    const int32_t clock = smoothClock();
    // A smaller base puts the clock ahead. At one ms per update, a gap of 50 ms closes in about 50
    // updates, or half a second.
    if (target - clock >= 1)
        tickBase_ -= 1;
    else if (clock - target >= 1)
        tickBase_ += 1;
    if (++counter_ == updatesPerSample) {
        counter_ = 0;
        const uint32_t cursor = readPlayCursor();
        lastSampleTick_ = now();
        // A cursor below the last one means the buffer began a new lap: at 176400 bytes per
        // second, going from 350000 to 4000 is 1984 ms to 2022 ms. Samples must come less than a
        // lap apart for this to hold.
        if (lastCursor_ >= 0 && static_cast<uint32_t>(lastCursor_) > cursor) wrapOffset_ += wrapMs;
        lastCursor_ = static_cast<int32_t>(cursor);
    }
}

uint32_t ClockedSoundOutput::threadBody(void* self) {
    // The wait on the stop event is also the update interval: a timeout runs one update, any other
    // result ends the thread.
    auto* clock = static_cast<ClockedSoundOutput*>(self);
    while (host::WaitForSingleObject(clock->stopEvent_, updateIntervalMs) == host::WAIT_TIMEOUT) clock->update();
    return 0;
}

void ClockedSoundOutput::stopThread() {
    if (thread_) {
        host::SetEvent(stopEvent_);
        if (host::WaitForSingleObject(thread_, stopWaitMs) != host::WAIT_OBJECT_0) {
            // It cannot be ended from outside, and it runs on this object: log and wait.
            currentLogger()->log(mediaTexts::logClockThreadStuck);
            host::WaitForSingleObject(thread_, host::INFINITE);
        }
        host::CloseHandle(thread_);
    }
    if (stopEvent_) host::CloseHandle(stopEvent_);
    thread_ = 0;
    stopEvent_ = 0;
}

void ClockedSoundOutput::teardown() {
    if (buffer_) loggedSoundCall(mediaTexts::soundCallStop, [&] { return buffer_->Stop(); });
    // The thread reads the buffer and takes the lock, so it ends before either is given up.
    stopThread();
    if (host::IDirectSoundBuffer* buffer = std::exchange(buffer_, nullptr))
        loggedSoundCall(mediaTexts::soundCallReleaseBuffer, [&] { return static_cast<int32_t>(buffer->Release()); });
    if (sound_) sound_->Release();
    sound_ = nullptr;
    lock_ = nullptr;
    RefCountedObject::teardown();
}

} // namespace zt
