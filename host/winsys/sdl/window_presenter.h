#pragma once
// How the SDL driver brings a top-level window's store onto its SDL window. The first presenter
// copies the changed rectangles into the window's surface; the Direct3D substitute presents with
// GL on the same window (which is made with SDL_WINDOW_OPENGL for it) and takes its place.
#include <memory>
#include <vector>

#include "host/winsys/types.h"
#include "host/winsys/window_stores.h"

struct SDL_Window;

namespace host::sdl {

class WindowPresenter {
public:
    virtual ~WindowPresenter() = default;
    // rects in store coordinates; the SDL window shows the client area, whose top-left corner
    // lies at clientOffset in the store.
    virtual void present(const StorePixels& store, POINT clientOffset, const std::vector<RECT>& rects) = 0;
};

// Copies into the window's surface, taken again on each present so that it follows resizes.
std::unique_ptr<WindowPresenter> createSurfacePresenter(SDL_Window* window);

} // namespace host::sdl
