/*
 * Carries out device work on GL and keeps each pixel store in step with its GL texture. start
 * binds the device to one thread; work that needs GL first passes enter, which refuses other
 * threads, makes the context current and clears old errors, and often ends in finish, which turns
 * new errors into a result. A store's version against GlPixels::uploaded tells when bytes must go
 * up, and gpuNewer when drawn pixels must come back. Presenting blits a store's framebuffer into
 * the window's presenter.
 */
#include "host/d3d9/gl/gl_device.h"

#include <algorithm>

#include "host/d3d9/d3d9_constants.h"
#include "host/d3d9/gl/gl_formats.h"
#include "host/d3d9/gl/gl_log.h"
#include "host/winsys/monitors.h"

namespace host::d3d9 {

namespace {

// A runaway error queue (a lost context answers the same error again and again) ends the drain.
constexpr int maxErrorsDrained = 16;

// GL counts row length in pixels, not bytes: a pitch of 1024 at 4 bytes a pixel gives 256. The
// pitch must therefore be a multiple of the pixel size. This is context state that lasts, so each
// transfer sets it anew.
void setRowLengths(const PixelStore& store, bool pack) {
    glPixelStorei(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH,
                  static_cast<GLint>(store.rowPitch / store.bytesPerPixel));
    glPixelStorei(pack ? GL_PACK_IMAGE_HEIGHT : GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(store.height));
}

// A rectangle wholly outside collapses: left 700 and right 800 in a width of 640 both become 640,
// and present then skips the copy.
RECT clipped(const RECT& r, LONG width, LONG height) {
    return {std::clamp(r.left, 0, width), std::clamp(r.top, 0, height), std::clamp(r.right, 0, width),
            std::clamp(r.bottom, 0, height)};
}

} // namespace

GlDevice::GlDevice(std::shared_ptr<GlWindowSystem> windows, std::unique_ptr<GlContext> context, const GlFacts& gl,
                   const AdapterFacts& adapter, HWND deviceWindow)
    : windows_(std::move(windows))
    , context_(std::move(context))
    , adapter_(adapter)
    , garbage_(std::make_shared<GlGarbage>())
    , deviceWindow_(deviceWindow)
    , samplers_(gl.maxAnisotropy) {}

GlDevice::~GlDevice() {
    // Deleting GL names needs the context current on this thread. When the last reference goes
    // elsewhere, this part is skipped and windows are not taken out of full screen.
    if (enter()) {
        for (HWND window : fullScreen_)
            if (auto presenter = windows_->presenter(window)) presenter->setFullScreen(nullptr);
        programs_.release();
        samplers_.release();
        glDeleteVertexArrays(1, &vertexArray_);
    }
    // Whatever is left goes with the context.
    garbage_->close();
}

bool GlDevice::start() {
    // Set before enter, which compares the calling thread with it.
    owner_ = std::this_thread::get_id();
    if (!enter()) return false;
    // A core context draws only with a vertex array object bound; this one serves the device for
    // its whole life.
    glGenVertexArrays(1, &vertexArray_);
    // Direct3D's flat shading takes the first vertex's colour.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    // Any GL error raised during the set-up makes the start fail.
    return finish("start") == D3D_OK;
}

bool GlDevice::enter() {
    // The thread is tested first, so a foreign thread never tries to make the context current.
    if (std::this_thread::get_id() != owner_ || !context_->makeCurrent()) return false;
    // Needs the current context, so this is the point where GL objects dropped since the last call
    // can be deleted.
    garbage_->collect();
    // Errors of earlier work (a presenter's, another device's) are not this call's.
    int drained = 0;
    while (drained++ < maxErrorsDrained && glGetError() != GL_NO_ERROR) continue;
    return true;
}

HRESULT GlDevice::refuseElsewhere(const char* call) {
    logGl(std::string(call) + glOtherThreadReport);
    return D3DERR_INVALIDCALL;
}

// Logs each error and reduces them to one result. Out of memory outranks the rest: an invalid
// operation followed by out of memory gives D3DERR_OUTOFVIDEOMEMORY, and so does the reverse
// order.
HRESULT GlDevice::finish(const char* call) {
    HRESULT result = D3D_OK;
    for (int i = 0; i < maxErrorsDrained; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        logGl(std::string(call) + glErrorReport + std::to_string(error));
        if (error == GL_OUT_OF_MEMORY)
            result = D3DERR_OUTOFVIDEOMEMORY;
        else if (result == D3D_OK)
            result = D3DERR_INVALIDCALL;
    }
    return result;
}

// Allocates storage without contents; sync fills it. Null comes back for a format GL has no match
// for, so callers check the format first.
std::shared_ptr<GlTexture> GlDevice::makeTexture(D3DRESOURCETYPE type, const std::vector<PixelStore*>& levels) {
    const GlFormat* f = glFormatOf(levels.front()->format);
    if (!f) return nullptr;
    auto t = std::make_shared<GlTexture>(garbage_, type == D3DRTYPE_VOLUMETEXTURE ? GL_TEXTURE_3D : GL_TEXTURE_2D,
                                         static_cast<UINT>(levels.size()));
    glGenTextures(1, &t->name);
    glBindTexture(t->target, t->name);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const PixelStore& s = *levels[i];
        const auto level = static_cast<GLint>(i);
        const auto w = static_cast<GLsizei>(s.width), h = static_cast<GLsizei>(s.height);
        if (t->target == GL_TEXTURE_3D)
            glTexImage3D(t->target, level, f->internalFormat, w, h, static_cast<GLsizei>(s.depth), 0, f->format,
                         f->type, nullptr);
        else
            glTexImage2D(t->target, level, f->internalFormat, w, h, 0, f->format, f->type, nullptr);
    }
    glTexParameteri(t->target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default last level is 1000, which would leave a shorter chain incomplete for mipmapped
    // sampling. Three levels give 2 here.
    glTexParameteri(t->target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    glTexParameteriv(t->target, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
    return t;
}

// Gives a store without GL pixels a texture of one level. The format must be known, or the
// GlPixels made would carry a null texture.
GlPixels& GlDevice::pixels(PixelStore& store) {
    if (auto* gl = dynamic_cast<GlPixels*>(store.backendData.get())) return *gl;
    auto gl = std::make_unique<GlPixels>(makeTexture(D3DRTYPE_SURFACE, {&store}), 0);
    GlPixels& made = *gl;
    store.backendData = std::move(gl);
    return made;
}

void GlDevice::sync(PixelStore& store, GlPixels& gl) {
    if (gl.uploaded == store.version) return;
    const GlFormat& f = *glFormatOf(store.format);
    const GlTexture& t = *gl.texture;
    glBindTexture(t.target, t.name);
    // With a buffer bound here, GL would read the pointer passed below as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    setRowLengths(store, false);
    const auto level = static_cast<GLint>(gl.level);
    const auto w = static_cast<GLsizei>(store.width), h = static_cast<GLsizei>(store.height);
    // A frame copied into part of a larger texture (a video plane in its power-of-two texture)
    // uploads only that part, when GL holds the version before.
    const D3DBOX& box = store.changed;
    // The changed box is enough only when GL is exactly one version behind. With version 7 changed
    // last, uploaded 6 sends the box; uploaded 5 sends the whole level, as the changes of version
    // 6 would be missed. Pixels drawn since also force a whole upload.
    if (t.target == GL_TEXTURE_2D && !gl.gpuNewer && store.changedVersion == store.version &&
        gl.uploaded + 1 == store.version)
        glTexSubImage2D(t.target, level, static_cast<GLint>(box.Left), static_cast<GLint>(box.Top),
                        static_cast<GLsizei>(box.Right - box.Left), static_cast<GLsizei>(box.Bottom - box.Top),
                        f.format, f.type, store.at(box.Left, box.Top));
    else if (t.target == GL_TEXTURE_3D)
        glTexSubImage3D(t.target, level, 0, 0, 0, w, h, static_cast<GLsizei>(store.depth), f.format, f.type,
                        store.bytes.data());
    else
        glTexSubImage2D(t.target, level, 0, 0, w, h, f.format, f.type, store.bytes.data());
    // The bytes win over what was drawn: the front reads a target back before it changes it.
    gl.uploaded = store.version;
    gl.gpuNewer = false;
}

// Returns the one GL texture that holds the view's levels, up to date. The pointer is borrowed
// from the first level's backend data and lasts until that is replaced.
GlTexture* GlDevice::texture(const TextureView& view) {
    if (!glFormatOf(view.levels.front()->format)) return nullptr;
    auto* first = dynamic_cast<GlPixels*>(view.levels.front()->backendData.get());
    // The levels must share one texture of the right length, each at its own index. A one-level
    // texture first used as a render target already fits and is kept; a longer chain is rebuilt.
    bool whole = first && first->texture->levels == view.levels.size();
    for (std::size_t i = 0; whole && i < view.levels.size(); ++i) {
        auto* gl = dynamic_cast<GlPixels*>(view.levels[i]->backendData.get());
        whole = gl && gl->texture == first->texture && gl->level == i;
    }
    if (!whole) {
        // Levels drawn into as surfaces of their own move into one texture, keeping what was drawn.
        for (PixelStore* level : view.levels)
            if (auto* gl = dynamic_cast<GlPixels*>(level->backendData.get()); gl && gl->gpuNewer)
                readPixels(*level, *gl);
        // Made after the read-back above, since replacing the levels' data lets go of the old
        // textures.
        std::shared_ptr<GlTexture> t = makeTexture(view.type, view.levels);
        for (std::size_t i = 0; i < view.levels.size(); ++i)
            view.levels[i]->backendData = std::make_unique<GlPixels>(t, static_cast<UINT>(i));
    }
    for (PixelStore* level : view.levels) sync(*level, static_cast<GlPixels&>(*level->backendData));
    return static_cast<GlPixels&>(*view.levels.front()->backendData).texture.get();
}

// Makes the framebuffer once and keeps its name in gl. Zero means failure, as for volume textures.
// A kept name is returned without being bound, so callers bind it themselves.
GLuint GlDevice::attach(GlPixels& gl) {
    if (gl.framebuffer) return gl.framebuffer;
    if (gl.texture->target != GL_TEXTURE_2D) return 0;
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl.texture->name,
                           static_cast<GLint>(gl.level));
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &name);
        return 0;
    }
    gl.framebuffer = name;
    return name;
}

GLuint GlDevice::framebuffer(PixelStore& store) {
    if (!glFormatOf(store.format)) return 0;
    GlPixels& gl = pixels(store);
    // Bytes written by the caller must be in the texture before anything is drawn over or copied
    // from it.
    sync(store, gl);
    return attach(gl);
}

// If no framebuffer can be had, the bytes stay as they are and gpuNewer stays set, so a later call
// tries again.
void GlDevice::readPixels(PixelStore& store, GlPixels& gl) {
    GLuint name = attach(gl);
    if (!name) return;
    const GlFormat& f = *glFormatOf(store.format);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    setRowLengths(store, true);
    glReadPixels(0, 0, static_cast<GLsizei>(store.width), static_cast<GLsizei>(store.height), f.format, f.type,
                 store.bytes.data());
    gl.gpuNewer = false;
    // Bytes and texture now agree under the same version, so the next sync uploads nothing.
    gl.uploaded = store.version;
}

void GlDevice::readBack(PixelStore& target) {
    auto* gl = dynamic_cast<GlPixels*>(target.backendData.get());
    // Nothing was drawn since the last transfer, so the bytes are already current.
    if (!gl || !gl->gpuNewer) return;
    // Another thread sees the bytes as the device's thread last left them.
    if (!enter()) return;
    readPixels(target, *gl);
    finish("readBack");
}

void GlDevice::preload(const TextureView& resource) {
    if (!enter()) return;
    // A surface gets its framebuffer as well as its pixels, ready to be drawn into; a texture only
    // has its levels uploaded.
    if (resource.type == D3DRTYPE_SURFACE)
        framebuffer(*resource.levels.front());
    else
        texture(resource);
    finish("PreLoad");
}

HRESULT GlDevice::createShader(ShaderStore& shader) {
    if (shader.vertex) {
        logGl(glVertexShaderReport);
        return D3DERR_INVALIDCALL;
    }
    auto gl = std::make_unique<GlPixelShader>(garbage_);
    // Elsewhere the code is compiled at its first draw, which fails when it does not compile.
    if (enter()) {
        gl->shader = compileShader(GL_FRAGMENT_SHADER, pixelShaderSource(shader.bytes), glPixelShaderTitle);
        // backendData is set only below, so a shader that fails to compile leaves the store
        // untouched.
        if (!gl->shader) return D3DERR_INVALIDCALL;
    }
    shader.backendData = std::move(gl);
    return D3D_OK;
}

RECT GlDevice::monitorRect(const D3DPRESENT_PARAMETERS& p) const {
    MONITORINFO info{};
    // GetMonitorInfoA fails unless the size is filled in first. When it fails, the back buffer's
    // size at the origin stands in.
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(adapter_.monitor, &info)) return info.rcMonitor;
    return {0, 0, static_cast<LONG>(p.BackBufferWidth), static_cast<LONG>(p.BackBufferHeight)};
}

HRESULT GlDevice::createSwapChain(uint64_t, const D3DPRESENT_PARAMETERS& p) {
    // Exclusive use of the screen becomes a window without a frame over the whole monitor.
    if (std::this_thread::get_id() != owner_) return D3D_OK;
    auto presenter = windows_->presenter(p.hDeviceWindow);
    // A window without a presenter renders headless and has no frame to change.
    if (!presenter) return D3D_OK;
    if (!p.Windowed) {
        RECT monitor = monitorRect(p);
        presenter->setFullScreen(&monitor);
        // Remembered so that only windows this device made full screen are restored, on a later
        // windowed chain or in the destructor.
        fullScreen_.insert(p.hDeviceWindow);
    } else if (fullScreen_.erase(p.hDeviceWindow)) {
        presenter->setFullScreen(nullptr);
    }
    return D3D_OK;
}

HRESULT GlDevice::reset(const D3DPRESENT_PARAMETERS& p) {
    // Only the window that checkDeviceState falls back to changes here; SwapChain::build calls
    // createSwapChain after its first step.
    deviceWindow_ = p.hDeviceWindow;
    return D3D_OK;
}

HRESULT GlDevice::checkDeviceState(HWND window) {
    auto presenter = windows_->presenter(window ? window : deviceWindow_);
    return presenter && presenter->occluded() ? S_PRESENT_OCCLUDED : D3D_OK;
}

HRESULT GlDevice::present(const PresentCall& call) {
    auto presenter = windows_->presenter(call.window);
    // A window the window system does not show renders headless.
    if (!presenter) return D3D_OK;
    // Tested after the presenter, so a headless window can be presented from any thread.
    if (!enter()) return refuseElsewhere("Present");
    if (presenter->occluded()) return S_PRESENT_OCCLUDED;
    PixelStore& buffer = *call.buffer;
    GLuint source = framebuffer(buffer);
    PresentSurface surface;
    if (!source || !presenter->bind(*context_, surface)) return D3DERR_INVALIDCALL;
    const LONG width = static_cast<LONG>(buffer.width), height = static_cast<LONG>(buffer.height);
    const RECT& area = surface.area;
    const LONG areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    // Flip chains show whole frames; the others copy a rectangle of the buffer onto one of the window.
    const bool whole = call.parameters->SwapEffect == D3DSWAPEFFECT_FLIPEX;
    RECT from = !whole && call.sourceRect ? clipped(*call.sourceRect, width, height) : RECT{0, 0, width, height};
    RECT to = !whole && call.destRect ? *call.destRect : RECT{0, 0, areaWidth, areaHeight};
    if (from.left < from.right && from.top < from.bottom && areaWidth > 0 && areaHeight > 0) {
        // GL counts rows from the bottom. With a drawable 600 high and an area from 20 to 500, top
        // is 580 and the scissor starts at 580 - 480 = 100.
        const GLint top = surface.drawableHeight - area.top;
        // Equal sizes are copied pixel for pixel; only a real change of size is filtered.
        const bool scaled =
            from.right - from.left != to.right - to.left || from.bottom - from.top != to.bottom - to.top;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface.framebuffer);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_SCISSOR_TEST);
        // The target rectangle is not clipped to the window, so the scissor keeps the copy inside
        // the area.
        glScissor(area.left, top - areaHeight, areaWidth, areaHeight);
        // Stored top row first into a drawable stored bottom row first: turned over.
        glBlitFramebuffer(from.left, from.top, from.right, from.bottom, area.left + to.left, top - to.top,
                          area.left + to.right, top - to.bottom, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        glDisable(GL_SCISSOR_TEST);
    }
    // Errors are collected before the swap, so those the presenter raises are not counted as this
    // call's. The swap follows even when the copy was skipped or failed.
    HRESULT result = finish("Present");
    presenter->swap(call.parameters->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return result;
}

void GlDevice::ended(const std::vector<std::string>&) {
    // The GL objects go with the device, which ends on whichever thread lets go of it last.
}

} // namespace host::d3d9
