#pragma once
// The secondary buffer object behind IDirectSoundBuffer: checks each call's arguments and
// forwards to the state it shares with the mixer. It keeps the output device open while it lives.
#include <atomic>
#include <memory>

#include "host/dsound/dsound.h"

namespace host::dsound {

class BufferState;

class SoundBuffer final : public IDirectSoundBuffer {
public:
    // What CreateSoundBuffer answers for a description; the device must be held by the caller.
    static HRESULT create(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    HRESULT Restore() override;

private:
    SoundBuffer(std::shared_ptr<BufferState> state, bool volumeControl);
    ~SoundBuffer();
    // Whether [part, part + bytes) lies in the ring.
    bool inRing(const void* part, DWORD bytes) const;

    std::atomic<ULONG> references_{1};
    const std::shared_ptr<BufferState> state_;
    const bool volumeControl_;
    std::atomic<bool> lost_{false};
};

} // namespace host::dsound
