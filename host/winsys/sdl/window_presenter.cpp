/*
 * Copies the changed parts of a window's store into the SDL window's surface and then shows just
 * those parts. Each rectangle arrives in store coordinates, is clipped, and is moved by the client
 * offset to become the window rectangle that is both filled and reported to SDL. The presenter
 * keeps no state but the window pointer, which it does not own, so the window must outlive its
 * use.
 */
#include "host/winsys/sdl/window_presenter.h"

#include <SDL.h>

#include <algorithm>

namespace host::sdl {

namespace {

class SurfacePresenter : public WindowPresenter {
public:
    explicit SurfacePresenter(SDL_Window* window)
        : window_(window) {}

    void present(const StorePixels& store, POINT clientOffset, const std::vector<RECT>& rects) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || !store.pixels) return;
        std::vector<SDL_Rect> copied;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        for (const RECT& r : rects) {
            // The rectangle on the window: inside the client area, the surface and the store.
            const int32_t left = std::max({r.left, clientOffset.x, LONG(0)});
            const int32_t top = std::max({r.top, clientOffset.y, LONG(0)});
            const int32_t right = std::min({r.right, clientOffset.x + surface->w, store.width});
            const int32_t bottom = std::min({r.bottom, clientOffset.y + surface->h, store.height});
            if (right <= left || bottom <= top) continue;
            // With clientOffset (4, 30) and a large enough window, a rectangle from (0, 0) to (50,
            // 50) is cut to start at (4, 30) and comes out 46 by 20 at the window's (0, 0).
            const SDL_Rect out{left - clientOffset.x, top - clientOffset.y, right - left, bottom - top};
            const uint32_t* from = store.pixels + static_cast<std::ptrdiff_t>(top) * store.width + left;
            auto* to = static_cast<uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(out.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(out.x) * surface->format->BytesPerPixel;
            // The store's pixels are 0xAARRGGBB words; a surface of the same layout is copied row by row.
            SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_ARGB8888, from, store.width * 4, surface->format->format,
                              to, surface->pitch);
            copied.push_back(out);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        // The update comes after the unlock, and is left out when clipping left nothing to show.
        if (!copied.empty()) SDL_UpdateWindowSurfaceRects(window_, copied.data(), static_cast<int>(copied.size()));
    }

private:
    SDL_Window* const window_;
};

} // namespace

std::unique_ptr<WindowPresenter> createSurfacePresenter(SDL_Window* window) {
    return std::make_unique<SurfacePresenter>(window);
}

} // namespace host::sdl
