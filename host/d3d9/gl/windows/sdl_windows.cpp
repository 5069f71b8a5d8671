/*
 * Shows devices' output in SDL windows through GL. Contexts are created on one hidden home window
 * and return to it for framebuffer work; bind moves a context to the attached window, and swap
 * then shows that window. The map from handles to SDL windows is guarded by a mutex, but a
 * presenter copies its entry and doesn't look at the map again. The SDL windows that are attached
 * stay owned by whoever attached them.
 */
#include "host/d3d9/gl/windows/sdl_windows.h"

#include <SDL.h>

namespace host::d3d9 {

class SdlGlWindows::Context : public GlContext {
public:
    Context(SDL_Window* home, SDL_GLContext context)
        : home_(home)
        , context_(context) {}
    ~Context() override {
        // Let go of the context before deleting it, so that the thread isn't left with a deleted
        // one current.
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(home_, nullptr);
        SDL_GL_DeleteContext(context_);
    }

    bool makeCurrent() override {
        // SDL returns 0 for success. A context still current on a presented window counts as
        // current, since framebuffer work doesn't depend on the window.
        return SDL_GL_GetCurrentContext() == context_ || SDL_GL_MakeCurrent(home_, context_) == 0;
    }
    bool makeCurrentOn(SDL_Window* window) {
        // Here the window has to match too, because framebuffer 0 is the drawable of whichever
        // window is current.
        return (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == window) ||
               SDL_GL_MakeCurrent(window, context_) == 0;
    }

private:
    SDL_Window* const home_;
    const SDL_GLContext context_;
};

class SdlGlWindows::Presenter : public WindowPresenter {
public:
    Presenter(SDL_Window* window, std::optional<RECT> area)
        : window_(window)
        , area_(area) {}

    bool occluded() override { return SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED); }

    bool bind(GlContext& context, PresentSurface& surface) override {
        auto* sdl = dynamic_cast<Context*>(&context);
        // A context from another window system fails the cast, and bind then returns false with
        // surface untouched.
        if (!sdl || !sdl->makeCurrentOn(window_)) return false;
        int width = 0, height = 0;
        // The drawable's size is in pixels and can exceed the window's size on a high-density
        // display, so it is asked afresh at each bind.
        SDL_GL_GetDrawableSize(window_, &width, &height);
        surface = {0, height, area_ ? *area_ : RECT{0, 0, width, height}};
        return true;
    }

    void swap(int interval) override {
        // The interval applies to the current context, so swap relies on the bind before it.
        SDL_GL_SetSwapInterval(interval);
        SDL_GL_SwapWindow(window_);
    }

    void setFullScreen(const RECT* monitor) override {
        // Desktop full screen takes the display the window is on, so the window moves to the
        // monitor first.
        if (monitor) SDL_SetWindowPosition(window_, monitor->left, monitor->top);
        SDL_SetWindowFullscreen(window_, monitor ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

private:
    SDL_Window* const window_;
    const std::optional<RECT> area_;
};

SdlGlWindows::~SdlGlWindows() {
    // Contexts keep a pointer to this window, so they have to be destroyed before this object.
    if (home_) SDL_DestroyWindow(home_);
}

void SdlGlWindows::attach(HWND window, SDL_Window* sdlWindow, const RECT* area) {
    std::lock_guard guard(lock_);
    // Attaching a handle again replaces its entry; presenters made earlier keep the former window
    // and area.
    windows_[window] = {sdlWindow, area ? std::optional<RECT>(*area) : std::nullopt};
}

void SdlGlWindows::detach(HWND window) {
    std::lock_guard guard(lock_);
    // Presenters already handed out still hold the SDL window's pointer, so they must not be used
    // once that window is destroyed.
    windows_.erase(window);
}

std::unique_ptr<GlContext> SdlGlWindows::createContext(HWND) {
    std::lock_guard guard(lock_);
    // SDL reads these attributes when it creates a window or context, so they are set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Made once and shared by later contexts. If creation fails, home_ stays null and the next
    // call tries again.
    if (!home_) home_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!home_) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(home_);
    return context ? std::make_unique<Context>(home_, context) : nullptr;
}

std::shared_ptr<WindowPresenter> SdlGlWindows::presenter(HWND window) {
    std::lock_guard guard(lock_);
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : std::make_shared<Presenter>(it->second.window, it->second.area);
}

} // namespace host::d3d9
