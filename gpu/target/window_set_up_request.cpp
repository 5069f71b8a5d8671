/*
 * Holds the window by a counted reference but the target by a plain pointer, so swapChain can be
 * null by the time the request is handled.
 */
#include "gpu/target/window_set_up_request.h"

#include "gpu/target/window_swap_chain.h"

namespace zt {

WindowSetUpRequest::WindowSetUpRequest(ViewportSubject* subject, WindowSwapChain* target,
                                       const AdapterDisplayMode& displayMode)
    : window(Ref<ViewportSubject>::share(subject))
    , swapChain(target)
    , mode(displayMode) {}

void WindowSetUpRequest::teardown() {
    // A mark that belongs to another request is left alone.
    if (swapChain && swapChain->pendingRequest == this) swapChain->pendingRequest = nullptr;
    swapChain = nullptr;
    window.reset();
    RefCountedObject::teardown();
}

} // namespace zt
