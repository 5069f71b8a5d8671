#include "gpu/device/interface_release_request.h"

#include "foundation/threads/clock.h"

namespace zt {

void InterfaceReleaseRequest::releaseWhenLast() {
    if (!unknown) return;
    // Other threads may still be letting go; an unbounded wait, as the interface must not die
    // on their side.
    for (;;) {
        unknown->AddRef();
        if (unknown->Release() == 1) break;
        sleepMs(0);
    }
    unknown->Release();
    unknown = nullptr;
}

void InterfaceReleaseRequest::teardown() {
    if (unknown) unknown->Release();
    unknown = nullptr;
    RefCountedObject::teardown();
}

} // namespace zt
