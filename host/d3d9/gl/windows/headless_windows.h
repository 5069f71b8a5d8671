#pragma once
// The headless window system: contexts through EGL's surfaceless platform (Mesa's software
// rasteriser where there is no GPU), so devices render without a display. It shows no window
// unless a test gives one an offscreen drawable: presents into such a window land in pixels the
// test reads, with the swap intervals and full-screen switches recorded.
#include <map>
#include <mutex>
#include <vector>

#include "host/d3d9/gl/windows/window_system.h"

namespace host::d3d9 {

// A context of EGL's surfaceless platform; null when the platform or a 3.3 core context is missing.
std::unique_ptr<GlContext> createSurfacelessContext();

// What a test sees of a window with an offscreen drawable.
struct OffscreenWindowState {
    int32_t width = 0;
    int32_t height = 0;
    // The window's area within its drawable (the whole drawable unless set otherwise).
    RECT area{};
    // 0xAARRGGBB, top row first, as the last swap left them.
    std::vector<uint32_t> pixels;
    // Intervals of the swaps so far, in order.
    std::vector<int> swaps;
    bool occluded = false;
    // The monitor rectangle while full screen.
    bool fullScreen = false;
    RECT monitor{};
};

class HeadlessWindows : public GlWindowSystem {
public:
    // Gives a window a drawable of that size filled with a colour (0xAARRGGBB); the window covers
    // area of it (the whole drawable when area is null), as a child window covers part of its
    // top-level window.
    void addWindow(HWND window, int32_t width, int32_t height, uint32_t fill, const RECT* area = nullptr);
    void setOccluded(HWND window, bool occluded);
    OffscreenWindowState window(HWND window) const;

    std::unique_ptr<GlContext> createContext(HWND focusWindow) override;
    std::shared_ptr<WindowPresenter> presenter(HWND window) override;

private:
    class Presenter;
    mutable std::mutex lock_;
    std::map<HWND, std::shared_ptr<OffscreenWindowState>> windows_;
};

} // namespace host::d3d9
