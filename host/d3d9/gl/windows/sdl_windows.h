#pragma once
// The window system of SDL windows that show with GL (made with SDL_WINDOW_OPENGL). The window
// driver attaches each window handle to the SDL window that shows it, with the rectangle of that
// window's drawable it covers (a child window covers part of its top-level one). A device's context
// is one of SDL's, current on a hidden window of this system's own while it draws into
// framebuffers, and on an attached window while it presents there.
#include <map>
#include <mutex>
#include <optional>

#include "host/d3d9/gl/windows/window_system.h"

struct SDL_Window;

namespace host::d3d9 {

class SdlGlWindows : public GlWindowSystem {
public:
    // SDL's video runs already, on the thread that makes devices and presents.
    SdlGlWindows() = default;
    ~SdlGlWindows() override;
    SdlGlWindows(const SdlGlWindows&) = delete;
    SdlGlWindows& operator=(const SdlGlWindows&) = delete;

    // The window shows in the SDL window, covering area of its drawable (all of it without one).
    void attach(HWND window, SDL_Window* sdlWindow, const RECT* area = nullptr);
    void detach(HWND window);

    std::unique_ptr<GlContext> createContext(HWND focusWindow) override;
    std::shared_ptr<WindowPresenter> presenter(HWND window) override;

private:
    class Context;
    class Presenter;
    struct Attached {
        SDL_Window* window;
        std::optional<RECT> area;
    };

    std::mutex lock_;
    std::map<HWND, Attached> windows_;
    // Where contexts are made and stay current between presents; made with the first context.
    SDL_Window* home_ = nullptr;
};

} // namespace host::d3d9
