#pragma once
// The Direct3D 9Ex entry point and the controls behind it: which backend serves new interfaces
// (the recording null backend until another is set), injected faults, the video-memory budget
// and the objects still alive.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/d3d9/backend.h"
#include "host/d3d9/interfaces.h"

namespace host {

// D3D_SDK_VERSION, optionally with D3D_SDK_DEBUG_BIT; another version gives D3DERR_NOTAVAILABLE.
HRESULT Direct3DCreate9Ex(UINT sdkVersion, IDirect3D9Ex** direct3D);

// The backend that new interfaces use; objects made earlier keep theirs. Setting one also
// clears the injected faults and the budget, so each test starts from the plain rules.
std::shared_ptr<d3d9::Backend> setD3D9Backend(std::shared_ptr<d3d9::Backend> backend);
std::shared_ptr<d3d9::Backend> d3d9Backend();

// The next call of this layer that answers an HRESULT answers result instead, doing nothing;
// with a method name ("Present", "CreateTexture", "Direct3DCreate9Ex"), the next call of that
// method. Faults queue in the order they were injected.
void failNextD3D9Call(HRESULT result);
void failNextD3D9Call(const char* method, HRESULT result);

// D3DPOOL_DEFAULT resources and back buffers beyond this many bytes in all are refused with
// D3DERR_OUTOFVIDEOMEMORY; noVideoMemoryBudget lifts the limit.
constexpr uint64_t noVideoMemoryBudget = UINT64_MAX;
void setVideoMemoryBudget(uint64_t bytes);
uint64_t videoMemoryInUse();

// One line per object of this layer still alive, in the order they were made.
std::vector<std::string> liveD3D9Objects();
// The serial number of an object of this layer, as records and reports name it; 0 for null.
uint64_t d3d9Serial(IUnknown* object);

} // namespace host
