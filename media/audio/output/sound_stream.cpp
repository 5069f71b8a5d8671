/*
 * Plays sound through a looping DirectSound buffer that a timer thread writes ahead of the play
 * cursor. The first run on that thread fills part of the buffer and starts playback; each later
 * tick does a requested fade-out rewrite, refills from writePosition_ towards the play cursor,
 * then samples the cursor for position(). lock_ covers the filling, the rewrite request and
 * closing, and is held during callbacks. positionLock_ covers just the cursor sample, so
 * position() does not wait for a callback.
 */
#include "media/audio/output/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/core/errors.h"
#include "foundation/threads/clock.h"
#include "host/kernel/thread.h"
#include "media/audio/output/sound_call.h"
#include "media/audio/output/sound_device.h"
#include "media/audio/output/timer_thread.h"
#include "media/media_texts.h"

namespace zt {

namespace {

using host::DWORD;
using host::LONG;

// The volume calls need CTRLVOLUME. GLOBALFOCUS keeps the sound audible although the hidden window
// that holds the cooperative level does not have the focus.
constexpr DWORD streamBufferFlags = host::DSBCAPS_GETCURRENTPOSITION2 | host::DSBCAPS_GLOBALFOCUS |
                                    host::DSBCAPS_CTRLVOLUME | host::DSBCAPS_LOCSOFTWARE;
// Each wrap of the play cursor is two seconds of sound: the buffer holds exactly that.
constexpr int32_t wrapMs = 2000;
// How long a lost buffer waits between restoring and playing again.
constexpr uint32_t lostBufferRetryMs = 10;

} // namespace

int32_t volumeToHundredths(float volume) {
    // NaN is no volume at all: silent, rather than a logarithm that no integer holds.
    if (!(volume > mediaTexts::silentSoundVolume)) return host::DSBVOLUME_MIN;
    const double hundredths = std::round(mediaTexts::volumeScale * std::log10(static_cast<double>(volume)));
    // Clamped before the cast: a volume above 1 has a positive logarithm, and DirectSound can only
    // attenuate.
    return static_cast<int32_t>(std::clamp(hundredths, double(host::DSBVOLUME_MIN), double(host::DSBVOLUME_MAX)));
}

float hundredthsToVolume(int32_t hundredths) {
    if (hundredths >= host::DSBVOLUME_MAX) return 1.0f;
    // The lowest level maps to exact zero, where the power would leave a small positive amplitude.
    if (hundredths <= host::DSBVOLUME_MIN) return 0.0f;
    return static_cast<float>(std::pow(mediaTexts::volumeBase, hundredths / mediaTexts::volumeScale));
}

Ref<DirectSoundStream> DirectSoundStream::create(RefCountedObject* device, int32_t bufferBytes,
                                                 const WaveFormat& format) {
    // The cast gives null for a null device as well as for one of another type, so both raise.
    auto* soundDevice = dynamic_cast<DirectSoundDevice*>(device);
    if (!soundDevice) throw Exception(mediaTexts::notASoundDevice);
    return Ref<DirectSoundStream>::adopt(new DirectSoundStream(*soundDevice, bufferBytes, format));
}

DirectSoundStream::DirectSoundStream(DirectSoundDevice& device, int32_t bufferBytes, const WaveFormat& format)
    : volume_(mediaTexts::defaultSoundVolume)
    , device_(&device)
    , bufferBytes_(bufferBytes)
    , format_(format)
    , refillCap_(0)
    , positionLock_(makeRef<Mutex>()) {
    refillCap_ = roundToSample(format.avgBytesPerSec / 2);
    sound_ = device.soundObject();
    if (sound_) {
        // The stream holds its own reference, because device_ is not owned and the device may
        // release its sound object first.
        sound_->AddRef();
        host::WAVEFORMATEX waveFormat;
        // Relies on WaveFormat starting with the same layout as WAVEFORMATEX and being no smaller.
        std::memcpy(&waveFormat, &format_, sizeof waveFormat);
        const host::DSBUFFERDESC description{sizeof(host::DSBUFFERDESC),
                                             streamBufferFlags,
                                             static_cast<DWORD>(bufferBytes),
                                             0,
                                             &waveFormat,
                                             host::GUID_NULL};
        loggedSoundCall(mediaTexts::soundCallCreateBuffer,
                        [&] { return sound_->CreateSoundBuffer(&description, &buffer_, nullptr); });
    }
    // Made even without a sound object, because teardown takes it in every case.
    lock_ = makeRef<CriticalSection>();
}

void DirectSoundStream::setCallbacks(Callback startFill, Callback fadeOutRewrite, Callback fill) {
    startFill_ = std::move(startFill);
    fadeOutRewrite_ = std::move(fadeOutRewrite);
    fill_ = std::move(fill);
}

uint32_t DirectSoundStream::sampleSize() const {
    // At least 1, so that roundToSample never divides by zero when a format has fewer than 8 bits.
    return std::max<uint32_t>(1, format_.bitsPerSample / 8u);
}

uint32_t DirectSoundStream::roundToSample(uint32_t bytes) const {
    return bytes - bytes % sampleSize();
}

uint32_t DirectSoundStream::rewriteLeadBytes() const {
    // A fortieth of a second is 25 ms. Dividing first keeps whole frames: 44100 / 40 = 1102
    // frames, times 2 bytes and 2 channels, is 4408 bytes.
    return format_.samplesPerSec / 40 * (format_.bitsPerSample / 8u) * format_.channels;
}

float DirectSoundStream::volume() {
    if (volume_ >= mediaTexts::silentSoundVolume || !buffer_) return volume_;
    // Preset to the minimum, so that a failed query reads as silence.
    LONG hundredths = host::DSBVOLUME_MIN;
    loggedSoundCall(mediaTexts::soundCallGetVolume, [&] { return buffer_->GetVolume(&hundredths); });
    return hundredthsToVolume(hundredths);
}

void DirectSoundStream::setVolume(float volume) {
    volume_ = volume;
    if (!buffer_) return;
    const int32_t hundredths = volumeToHundredths(volume);
    loggedSoundCall(mediaTexts::soundCallSetVolume, [&] { return buffer_->SetVolume(hundredths); });
}

void DirectSoundStream::start() {
    if (!buffer_ || timer_) return;
    timer_ = std::make_unique<TimerThread>(startThunk, refillThunk, this);
    timer_->resume();
}

void DirectSoundStream::beginFadeOut() {
    if (!buffer_) return;
    {
        CriticalSectionGuard guard(*lock_);
        // Set under the lock because refill tests and clears it there. Several requests before one
        // tick lead to a single rewrite. The wake comes after the lock is released, so the woken
        // thread need not wait for it.
        rewriteRequested_ = true;
    }
    if (timer_) timer_->wake();
}

uint32_t DirectSoundStream::initialFillBytes() {
    // Three quarters of two seconds is 1.5 s: 352800 bytes give 264600. The product is widened
    // because three times a large 32-bit size would overflow.
    return roundToSample(static_cast<uint32_t>(static_cast<uint64_t>(bufferBytes_) * 3 / 4));
}

uint32_t DirectSoundStream::queuedBytes() {
    if (!buffer_) return 0;
    DWORD play = 0;
    DWORD write = 0;
    loggedSoundCall(mediaTexts::soundCallGetPosition, [&] { return buffer_->GetCurrentPosition(&play, &write); });
    // A mark at the cursor is a region that starts where playing is: nothing queued before it.
    const uint32_t mark = regionMark_;
    if (mark >= play) return mark - play;
    // The mark has wrapped and the cursor has not: in a buffer of 352800 bytes, mark 10000 and
    // cursor 350000 give 12800 bytes queued.
    return static_cast<uint32_t>(bufferBytes_) + mark - play;
}

int32_t DirectSoundStream::position() {
    MutexGuard guard(*positionLock_);
    uint32_t ms = static_cast<uint32_t>(wrapOffset_);
    if (lastCursor_ >= 0) {
        const uint32_t now = static_cast<uint32_t>(tickCountMs());
        // Bytes to milliseconds without leaving 32 bits: at 176400 bytes per second, cursor 88200
        // gives 882000 / 1764 = 500 ms. The unsigned tick difference stays right when the tick
        // count wraps. Before the first sample lastCursor_ is -1 and the position is just the
        // offset.
        ms += static_cast<uint32_t>(lastCursor_) * 10u / (format_.avgBytesPerSec / 100u) +
              (now - static_cast<uint32_t>(lastSampleTick_));
    }
    return static_cast<int32_t>(ms);
}

void DirectSoundStream::startThunk(void* self) {
    static_cast<DirectSoundStream*>(self)->onStart();
}

void DirectSoundStream::refillThunk(void* self) {
    static_cast<DirectSoundStream*>(self)->refill();
}

void DirectSoundStream::fillParts(uint32_t offset, uint32_t bytes, const Callback& callback, uint32_t* firstBytes,
                                  uint32_t* secondBytes) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    // A region that runs past the buffer's end comes back in two parts, the second starting at
    // offset 0. In 352800 bytes, 20000 bytes from 340000 give 12800 and 7200.
    const int32_t locked = loggedSoundCall(
        mediaTexts::soundCallLock, [&] { return buffer_->Lock(offset, bytes, &part1, &bytes1, &part2, &bytes2, 0); });
    // A failed lock skips this fill; the next tick tries again.
    if (locked != host::DS_OK) return;
    if (part1) {
        // Set before the callback, so that queuedBytes called from inside it measures up to the
        // data now being written.
        regionMark_ = offset;
        if (callback) callback(*this, static_cast<uint8_t*>(part1), bytes1);
    }
    if (part2) {
        regionMark_ = 0;
        if (callback) callback(*this, static_cast<uint8_t*>(part2), bytes2);
    }
    loggedSoundCall(mediaTexts::soundCallUnlock, [&] { return buffer_->Unlock(part1, bytes1, part2, bytes2); });
    if (firstBytes) *firstBytes = part1 ? bytes1 : 0;
    if (secondBytes) *secondBytes = part2 ? bytes2 : 0;
}

void DirectSoundStream::onStart() {
    CriticalSectionGuard guard(*lock_);
    // Teardown may have closed the stream before this thread got the lock.
    if (closed_) return;
    const uint32_t n = initialFillBytes();
    writePosition_ = n;
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    const int32_t locked = loggedSoundCall(mediaTexts::soundCallLock,
                                           [&] { return buffer_->Lock(0, n, &part1, &bytes1, &part2, &bytes2, 0); });
    if (locked == host::DS_OK) {
        regionMark_ = 0;
        if (startFill_ && part1) startFill_(*this, static_cast<uint8_t*>(part1), bytes1);
        loggedSoundCall(mediaTexts::soundCallUnlock, [&] { return buffer_->Unlock(part1, bytes1, part2, bytes2); });
    }
    auto play = [&] {
        return loggedSoundCall(mediaTexts::soundCallPlay, [&] { return buffer_->Play(0, 0, host::DSBPLAY_LOOPING); });
    };
    // Just a lost buffer is retried; success or another error ends the loop.
    while (play() == host::DSERR_BUFFERLOST) {
        loggedSoundCall(mediaTexts::soundCallRestore, [&] { return buffer_->Restore(); });
        host::Sleep(lostBufferRetryMs);
    }
}

void DirectSoundStream::rewriteQueued() {
    DWORD play = 0;
    DWORD write = 0;
    loggedSoundCall(mediaTexts::soundCallGetPosition, [&] { return buffer_->GetCurrentPosition(&play, &write); });
    const uint32_t bytes = static_cast<uint32_t>(bufferBytes_);
    const uint32_t start = (write + rewriteLeadBytes()) % bytes;
    // Nothing is queued beyond the lead. Without this return the span below would come out as the
    // whole buffer.
    if (start == writePosition_) return;
    // The span ends at writePosition_, which therefore stays as it is. With start 344408 and
    // writePosition_ 20000 in 352800 bytes it is 352800 - 324408 = 28392.
    const uint32_t span = writePosition_ > start ? writePosition_ - start : bytes - (start - writePosition_);
    fillParts(start, span, fadeOutRewrite_, nullptr, nullptr);
}

void DirectSoundStream::refill() {
    if (closed_) return;
    CriticalSectionGuard guard(*lock_);
    // Tested again because teardown may have closed the stream while this tick waited for the
    // lock.
    if (closed_ || !buffer_) return;
    if (rewriteRequested_) {
        rewriteRequested_ = false;
        rewriteQueued();
    }
    DWORD play = 0;
    DWORD write = 0;
    loggedSoundCall(mediaTexts::soundCallGetPosition, [&] { return buffer_->GetCurrentPosition(&play, &write); });
    // Equal positions could mean full or empty; they are taken as full, so nothing is written.
    if (writePosition_ == play) return;
    const uint32_t bytes = static_cast<uint32_t>(bufferBytes_);
    // The free part runs from writePosition_ round to the play cursor. With writePosition_ 264600
    // and the cursor at 17640 it is 352800 - 246960 = 105840 bytes, which the half-second cap cuts
    // to 88200.
    uint32_t room = writePosition_ > play ? bytes - (writePosition_ - play) : play - writePosition_;
    room = roundToSample(std::min(room, refillCap_));
    if (room > 0) {
        DWORD first = 0;
        DWORD second = 0;
        fillParts(writePosition_, room, fill_, &first, &second);
        // After a wrap the second part's length is the new position. A first part ending exactly
        // at the buffer's end gives 0 through the remainder: (264600 + 88200) % 352800. A failed
        // lock leaves both counts 0 and the position unchanged.
        writePosition_ = second > 0 ? second : (writePosition_ + first) % bytes;
    }
    trackWrap();
}

void DirectSoundStream::trackWrap() {
    DWORD play = 0;
    DWORD write = 0;
    loggedSoundCall(mediaTexts::soundCallGetPosition, [&] { return buffer_->GetCurrentPosition(&play, &write); });
    MutexGuard guard(*positionLock_);
    lastSampleTick_ = static_cast<int32_t>(static_cast<uint32_t>(tickCountMs()));
    // A cursor lower than the last one has passed the end once. Two passes between samples would
    // count as one, so samples must come well within two seconds of each other.
    if (lastCursor_ >= 0 && static_cast<DWORD>(lastCursor_) > play) wrapOffset_ += wrapMs;
    lastCursor_ = static_cast<int32_t>(play);
}

void DirectSoundStream::teardown() {
    {
        CriticalSectionGuard guard(*lock_);
        if (buffer_) loggedSoundCall(mediaTexts::soundCallStop, [&] { return buffer_->Stop(); });
        closed_ = true;
    }
    // Joins the thread outside the lock, since a tick waiting for lock_ could otherwise never
    // finish. The buffer and the locks go only after the join, when no callback can still use
    // them.
    timer_.reset();
    if (buffer_)
        loggedSoundCall(mediaTexts::soundCallReleaseBuffer, [&] { return static_cast<int32_t>(buffer_->Release()); });
    buffer_ = nullptr;
    if (sound_) sound_->Release();
    sound_ = nullptr;
    lock_ = nullptr;
    positionLock_ = nullptr;
    RefCountedObject::teardown();
}

} // namespace zt
