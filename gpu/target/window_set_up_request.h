#pragma once
// WindowSetUpRequest: a target's set-up posted to the main thread by another thread. The target
// clears itself from the request when it goes first, and the request lets go of the target's
// pending mark when it goes first.
#include "foundation/core/ref.h"
#include "gpu/device/graphics_device.h"
#include "platform/windows/viewport_subject.h"

namespace zt {

class WindowSwapChain;

class WindowSetUpRequest : public RefCountedObject {
public:
    WindowSetUpRequest(ViewportSubject* window, WindowSwapChain* target, const AdapterDisplayMode& displayMode);

    Ref<ViewportSubject> window;
    WindowSwapChain* swapChain = nullptr;
    AdapterDisplayMode mode;

protected:
    void teardown() override;
};

} // namespace zt
