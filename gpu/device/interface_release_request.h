#pragma once
// InterfaceReleaseRequest: a Direct3D interface that must die on the main thread, handed there
// with the window whose placement is restored after it.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref_counted_object.h"
#include "host/winsys/unknown.h"

namespace zt {

class InterfaceReleaseRequest : public RefCountedObject {
public:
    // Takes over the caller's reference to the interface.
    InterfaceReleaseRequest(host::IUnknown* counted, int32_t windowHandle, const Rect& rect)
        : unknown(counted)
        , window(windowHandle)
        , rectangle(rect) {}

    // Yields until the request holds the last reference, then drops it.
    void releaseWhenLast();

    host::IUnknown* unknown = nullptr;
    int32_t window = 0;
    Rect rectangle;

protected:
    void teardown() override;
};

} // namespace zt
