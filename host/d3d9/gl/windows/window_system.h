#pragma once
// What the GL backend needs of the window system: GL contexts for its devices, and for each window
// it presents into, a presenter. A window system that shows no windows (the headless one) makes
// contexts that draw only into framebuffers of their own; every present of its devices renders
// headless. A window driver that shows windows with GL gives their presenters here.
#include <cstdint>
#include <memory>

#include "host/winsys/types.h"

namespace host::d3d9 {

// A GL 3.3 core context. GL calls go to the context current on the calling thread, so every piece
// of a device's GL work starts by making its context current.
class GlContext {
public:
    virtual ~GlContext() = default;
    // Makes the context current on the calling thread, for work in framebuffers of its own; does
    // nothing when it is current already. False when it cannot be made current.
    virtual bool makeCurrent() = 0;
};

// Where a present draws: a framebuffer of the context current after WindowPresenter::bind (0 for
// the drawable's own), stored bottom row first as a window's drawable is, and the rectangle of it
// that the window covers, measured from the drawable's top-left corner.
struct PresentSurface {
    uint32_t framebuffer = 0;
    int32_t drawableHeight = 0;
    RECT area{};
};

// A window a device presents into, as the window system shows it: a top-level window's drawable,
// or for a child window (which the window system may show inside its top-level one) a rectangle of
// its top-level window's drawable. Called on the device's thread, except occluded.
class WindowPresenter {
public:
    virtual ~WindowPresenter() = default;
    // While minimised or hidden nothing is shown: presents answer S_PRESENT_OCCLUDED. Any thread.
    virtual bool occluded() = 0;
    // Makes the context current drawing into the window and says where; false when it cannot.
    virtual bool bind(GlContext& context, PresentSurface& surface) = 0;
    // Shows what was drawn since bind, after interval vertical blanks (0 or 1).
    virtual void swap(int interval) = 0;
    // Covers the monitor's rectangle without a frame (the full screen of a device that asked for
    // exclusive use), or with null goes back to the window's own place.
    virtual void setFullScreen(const RECT* monitor) = 0;
};

class GlWindowSystem {
public:
    virtual ~GlWindowSystem() = default;
    // A context able to draw into every window this system presents; null when none can be made.
    // The device's focus window (0 for none) tells a system which display the device is for.
    virtual std::unique_ptr<GlContext> createContext(HWND focusWindow) = 0;
    // The presenter of a window, null for a window this system does not show.
    virtual std::shared_ptr<WindowPresenter> presenter(HWND window) = 0;
};

} // namespace host::d3d9
