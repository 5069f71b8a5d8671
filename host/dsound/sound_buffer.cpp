/*
 * Validates the arguments of buffer calls and passes them on to a BufferState that the device
 * mixer also references. Creation registers that state with the mixer and destruction takes it out
 * again, so a buffer is in the mix list for as long as its object lives. Losing a buffer is a flag
 * kept here: Play sets it when a fault is injected, Play and Lock refuse while it is set, and
 * Restore clears it.
 */
#include "host/dsound/sound_buffer.h"

#include <algorithm>
#include <new>

#include "host/dsound/backends/audio_device.h"
#include "host/dsound/buffer_state.h"
#include "host/dsound/dsound_constants.h"
#include "host/dsound/faults.h"
#include "host/dsound/mixing/mixer.h"

namespace host::dsound {

namespace {

// Any flag outside this set makes create answer DSERR_UNSUPPORTED.
constexpr DWORD builtFlags =
    DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;

// The derived fields must agree with the basic ones: 16-bit stereo at 44100 Hz needs a block of 2
// * 16 / 8 = 4 bytes and 176400 bytes per second.
bool usableFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nChannels >= 1 &&
           f.nChannels <= maxBufferChannels && f.nSamplesPerSec >= minBufferRate && f.nSamplesPerSec <= maxBufferRate &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

} // namespace

HRESULT SoundBuffer::create(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer) {
    // The output is cleared before the other checks, so later failures leave the caller a null
    // pointer.
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (!description || description->dwSize != sizeof(DSBUFFERDESC) || !description->lpwfxFormat)
        return DSERR_INVALIDPARAM;
    if (description->dwFlags & ~builtFlags) return DSERR_UNSUPPORTED;
    const WAVEFORMATEX& format = *description->lpwfxFormat;
    if (!usableFormat(format)) return DSERR_BADFORMAT;
    const DWORD bytes = description->dwBufferBytes;
    // The size must be a whole number of frames.
    if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX || bytes % format.nBlockAlign) return DSERR_INVALIDPARAM;
    // Comes after validation, so a call with bad arguments does not use up an injected failure.
    if (takeCreationFailure()) return DSERR_OUTOFMEMORY;
    std::shared_ptr<BufferState> state;
    try {
        state = std::make_shared<BufferState>(format, bytes);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    // The mixer takes its own reference; the destructor removes it by address.
    deviceMixer().add(state);
    *buffer = new SoundBuffer(std::move(state), (description->dwFlags & DSBCAPS_CTRLVOLUME) != 0);
    return DS_OK;
}

SoundBuffer::SoundBuffer(std::shared_ptr<BufferState> state, bool volumeControl)
    : state_(std::move(state))
    , volumeControl_(volumeControl) {
    // Held already by the sound object that makes the buffer, so this only counts one more user.
    acquireAudioDevice();
}

SoundBuffer::~SoundBuffer() {
    // Leaves the mix before giving up the device. A pull already under way may still hold a
    // reference, which keeps the state alive until that pull ends.
    deviceMixer().remove(state_.get());
    releaseAudioDevice();
}

ULONG SoundBuffer::AddRef() {
    return ++references_;
}

ULONG SoundBuffer::Release() {
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT SoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
    // Either pointer may be null, but not both.
    if (!playCursor && !writeCursor) return DSERR_INVALIDPARAM;
    state_->cursors(deviceFramesHeard(), playCursor, writeCursor);
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    if (!volumeControl_) return DSERR_CONTROLUNAVAIL;
    *volume = state_->volume();
    return DS_OK;
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                          DWORD flags) {
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    const DWORD size = state_->bytes();
    // The flags replace the caller's offset and size before the range check, so the ignored
    // arguments may hold anything.
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = state_->writeCursor();
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    if (lost_) return DSERR_BUFFERLOST;
    *part1 = state_->ring() + offset;
    *bytes1 = std::min(bytes, size - offset);
    // What runs past the end wraps to the start: with a ring of 1000 bytes, offset 900 and 300
    // bytes, the first part has 100 and the second 200.
    const DWORD rest = bytes - *bytes1;
    // The second part is given out only if both its pointers were passed; otherwise the caller
    // gets just the first.
    if (part2) *part2 = rest && bytes2 ? state_->ring() : nullptr;
    if (bytes2) *bytes2 = part2 ? rest : 0;
    return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
    if (reserved != 0 || priority != 0 || (flags & ~DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    if (!(flags & DSBPLAY_LOOPING)) return DSERR_UNSUPPORTED;
    if (lost_) return DSERR_BUFFERLOST;
    // Asked after the lost check, so a buffer that is already lost takes no further injected loss.
    if (takePlayLoss()) {
        lost_ = true;
        return DSERR_BUFFERLOST;
    }
    state_->play();
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
    if (position >= state_->bytes()) return DSERR_INVALIDPARAM;
    state_->setPosition(position);
    return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
    if (!volumeControl_) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    state_->setVolume(volume);
    return DS_OK;
}

HRESULT SoundBuffer::Stop() {
    state_->stop(deviceFramesHeard());
    return DS_OK;
}

bool SoundBuffer::inRing(const void* part, DWORD bytes) const {
    const auto* p = static_cast<const uint8_t*>(part);
    const uint8_t* ring = state_->ring();
    // The start is checked first, which keeps the subtraction from going negative. Comparing
    // against the bytes left avoids forming a pointer beyond the ring.
    return p >= ring && p < ring + state_->bytes() && bytes <= static_cast<DWORD>(ring + state_->bytes() - p);
}

HRESULT SoundBuffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) {
    if (!part1 || !inRing(part1, bytes1)) return DSERR_INVALIDPARAM;
    // A null second part must come with a zero size. Nothing is copied, since Lock gave out
    // pointers into the ring itself.
    if (part2 ? !inRing(part2, bytes2) : bytes2 != 0) return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT SoundBuffer::Restore() {
    lost_ = false;
    return DS_OK;
}

} // namespace host::dsound
