/*
 * Renders without a display and keeps the pixels of its windows in ordinary memory. A present
 * uploads a window's pixels into a temporary framebuffer in bind, lets the device draw over them,
 * and reads them back in swap. One mutex guards the window map and every window's state, and is
 * shared with the presenters. Window rows are stored top first and GL rows bottom first, so both
 * directions turn the image over.
 */
#include "host/d3d9/gl/windows/headless_windows.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace host::d3d9 {

namespace {

// The one display of the surfaceless platform, initialised on first use and kept for the process:
// terminating it would unload the driver under contexts of other devices.
EGLDisplay surfacelessDisplay() {
    static const EGLDisplay display = [] {
        // The platform is a client extension, so it is asked of no display, before one exists. The
        // static runs this once even with several threads, and a failure is remembered too.
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
        EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
        return d;
    }();
    return display;
}

class SurfacelessContext : public GlContext {
public:
    SurfacelessContext(EGLDisplay display, EGLContext context)
        : display_(display)
        , context_(context) {}

    ~SurfacelessContext() override {
        // eglGetCurrentContext answers for the API bound on this thread, so without this the test
        // below could miss the context when the destructor runs on another thread.
        eglBindAPI(EGL_OPENGL_API);
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // A context still current on another thread goes when that thread lets go of it.
        eglDestroyContext(display_, context_);
    }

    bool makeCurrent() override {
        // The current context is kept per client API, and a new thread starts with another one.
        eglBindAPI(EGL_OPENGL_API);
        if (eglGetCurrentContext() == context_) return true;
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }

private:
    const EGLDisplay display_;
    const EGLContext context_;
};

} // namespace

std::unique_ptr<GlContext> createSurfacelessContext() {
    EGLDisplay display = surfacelessDisplay();
    // The extension lets a context be current with no surface, which makeCurrent depends on. The
    // API is bound before creation because eglCreateContext makes a context of the bound API, and
    // EGL's default is OpenGL ES.
    if (display == EGL_NO_DISPLAY || !epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    // A surface type of 0 asks for no kind of surface. Left out, it would default to window
    // support and could rule out every config here.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count is tested as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) return nullptr;
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return nullptr;
    return std::make_unique<SurfacelessContext>(display, context);
}

// An offscreen drawable lives as a texture only between bind and swap, so that it belongs to
// whichever context presents into it; its pixels stay in the window's state in between.
class HeadlessWindows::Presenter : public WindowPresenter {
public:
    // The lock is a reference to the HeadlessWindows' own mutex, so that object must outlive its
    // presenters. The state is shared and stays alive by itself.
    Presenter(std::mutex& lock, std::shared_ptr<OffscreenWindowState> state)
        : lock_(lock)
        , state_(std::move(state)) {}

    bool occluded() override {
        std::lock_guard guard(lock_);
        return state_->occluded;
    }

    bool bind(GlContext& context, PresentSurface& surface) override {
        if (!context.makeCurrent()) return false;
        std::lock_guard guard(lock_);
        const int32_t w = state_->width, h = state_->height;
        // Bottom row first, as a window's drawable holds them.
        std::vector<uint32_t> rows(state_->pixels.size());
        // With h = 3, stored row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
        for (int32_t y = 0; y < h; ++y)
            std::copy_n(state_->pixels.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                        rows.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Pixel-store settings belong to the context and may still hold values from other uploads;
        // the rows here are tightly packed.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // GL_BGRA with bytes matches 0xAARRGGBB on a little-endian machine, where blue is the
        // lowest byte. Starting from the old pixels preserves whatever the present doesn't draw
        // over.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        surface = {framebuffer_, h, state_->area};
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
        // No swap follows a failed bind, so the objects have to be deleted here.
        release();
        return false;
    }

    void swap(int interval) override {
        std::lock_guard guard(lock_);
        const int32_t w = state_->width, h = state_->height;
        std::vector<uint32_t> rows(state_->pixels.size());
        // Drawing may have left another framebuffer bound for reading, so the window's own is
        // bound again before the read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        for (int32_t y = 0; y < h; ++y)
            std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w, w,
                        state_->pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
        state_->swaps.push_back(interval);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // The pixels are back in memory, so the GL objects can go; the next bind may come from a
        // different context, where these names mean nothing.
        release();
    }

    void setFullScreen(const RECT* monitor) override {
        std::lock_guard guard(lock_);
        // Only recorded for the test to read: the drawable keeps its size and pixels.
        state_->fullScreen = monitor != nullptr;
        state_->monitor = monitor ? *monitor : RECT{};
    }

private:
    // With the context that bound them current: the device swaps after every bind that succeeded.
    void release() {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (texture_) glDeleteTextures(1, &texture_);
        // Zeroed names keep a second call from deleting objects that have since been given the
        // same names.
        framebuffer_ = texture_ = 0;
    }

    std::mutex& lock_;
    const std::shared_ptr<OffscreenWindowState> state_;
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
};

void HeadlessWindows::addWindow(HWND window, int32_t width, int32_t height, uint32_t fill, const RECT* area) {
    auto state = std::make_shared<OffscreenWindowState>();
    state->width = width;
    state->height = height;
    state->area = area ? *area : RECT{0, 0, width, height};
    // Widening before the multiplication keeps large sizes from overflowing 32 bits: 50000 x 50000
    // is 2,500,000,000, above the int32_t limit.
    state->pixels.assign(static_cast<std::size_t>(width) * height, fill);
    std::lock_guard guard(lock_);
    // Adding a window again replaces its state. A presenter made before keeps drawing into the old
    // state, which window() no longer returns.
    windows_[window] = std::move(state);
}

void HeadlessWindows::setOccluded(HWND window, bool occluded) {
    std::lock_guard guard(lock_);
    if (auto it = windows_.find(window); it != windows_.end()) it->second->occluded = occluded;
}

OffscreenWindowState HeadlessWindows::window(HWND window) const {
    std::lock_guard guard(lock_);
    auto it = windows_.find(window);
    // The copy is taken under the lock, so later presents don't alter it. An unknown window gives
    // a default state with no pixels.
    return it == windows_.end() ? OffscreenWindowState{} : *it->second;
}

std::unique_ptr<GlContext> HeadlessWindows::createContext(HWND) {
    return createSurfacelessContext();
}

std::shared_ptr<WindowPresenter> HeadlessWindows::presenter(HWND window) {
    std::lock_guard guard(lock_);
    auto it = windows_.find(window);
    // An unknown window has no presenter. A known one shares its state, so changes made by
    // setOccluded reach presenters that already exist.
    return it == windows_.end() ? nullptr : std::make_shared<Presenter>(lock_, it->second);
}

} // namespace host::d3d9
