#pragma once
// RenderContext: the drawing context of one window drawn on the GPU. It owns the window target
// and makes it again whenever the window, its rectangle or its full-screen mode changes or the
// target was lost; it brackets frames (nesting allowed), keeps the viewport, a stack of render
// targets for drawing into textures, and a registry of the GPU objects made for it, whose device
// sides it releases when the device changes. Presents are spaced by the frame limiter.
//
// Threads. The context belongs to the thread that paints its window (the main thread): only it
// makes or releases the target, draws, and evicts. Decoder threads that write video frames make
// the device textures of the textures they write and lock, fill and unlock them, and hold to one
// rule: they never take a device side from another object, since the main thread may be binding
// or drawing it at that moment. When their make runs out of video memory they ask for room
// (requestTextureRoom) and get no texture this time; the main thread runs the evictions at its
// next outermost frame start, and their next attempt makes the texture. The target and its
// readiness change under the resource mutex: another thread reads them (isReady, target) only
// while it holds that mutex and uses the target only until it lets go, so the main thread
// cannot release or replace the target meanwhile. The registry and the room requests have a lock
// of their own, taken inside the resource mutex and never around another lock.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/threads/sync.h"
#include "gpu/resources/device_object.h"
#include "host/winsys/types.h"

namespace zt {

struct AffineBasis3;
struct FeatheredQuadLayout;
class DeviceSurface;
class DeviceTexture;
class GpuTexture;
class RenderContext;
class VertexBatch;
class ViewportSubject;
class WindowSwapChain;

// The rectangle of the monitor sharing the largest area with the rectangle; monitor 0 when none.
Rect monitorRectForRect(const Rect& rect);

// What is made for a context and has a device side: it joins the context's registry and gives up
// its device side when the context asks, to make it again on next use. Other threads walk the
// registry, so an object joins only once it is fully made: at the end of the most derived
// constructor or in the factory (joinContext, or joined for a new reference).
class RenderContextObject : public RefCountedObject {
public:
    explicit RenderContextObject(RenderContext* context);
    virtual void releaseDevice() = 0;
    // On the first ready frame after a new target; shader programs make their device shaders
    // again here.
    virtual void targetReady(WindowSwapChain* target) { (void)target; }
    RenderContext* context() const { return context_; }
    // The context goes first.
    void forgetContext() { context_ = nullptr; }

protected:
    // Joins the context's registry (none for a null context); once.
    void joinContext();
    template <typename T> static Ref<T> joined(Ref<T> made) {
        made->joinContext();
        return made;
    }
    void teardown() override;
    // Whether the device object is the one this object holds now.
    virtual bool holdsDevice(const RefCountedObject* object) const {
        (void)object;
        return false;
    }
    // The release handler of the device objects made for this object: the one it holds goes
    // through releaseDevice, an older one is freed.
    ReleaseHandler deviceReleaseHandler() { return {deviceReleased, this}; }

    RenderContext* context_ = nullptr;

private:
    static void deviceReleased(void* data, RefCountedObject* object);
};

// One device object held for a context.
class GpuObjectHolder : public RenderContextObject {
public:
    explicit GpuObjectHolder(RenderContext* context, DeviceObject* object = nullptr);
    void releaseDevice() override;

    // Owned.
    DeviceObject* object = nullptr;

protected:
    void teardown() override;
};

// A device texture that another thread could not make for want of video memory.
struct TextureRoomRequest {
    uint8_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool mipmapped = false;
    bool operator==(const TextureRoomRequest&) const = default;
};

struct ViewportSpec {
    // Target pixels.
    Rect viewport;
    // Scene units.
    RectF sceneRect;
    // The scene rectangle's size in pixels.
    float sceneSizeX = 0;
    float sceneSizeY = 0;
    float pixelOriginX = 0;
    float pixelOriginY = 0;
    double viewShiftX = 0;
    double viewShiftY = 0;
};

class RenderTargetStackEntry : public RefCountedObject {
public:
    RenderTargetStackEntry(int32_t atX, int32_t atY, DeviceSurface* target)
        : x(atX)
        , y(atY)
        , surface(target) {}
    int32_t x = 0;
    int32_t y = 0;
    // Not owned: a texture level or the back buffer.
    DeviceSurface* surface = nullptr;
};

// Lives in the window's attached objects; freed with the window, it unbinds the context.
class RenderWindowObserver : public RefCountedObject {
public:
    explicit RenderWindowObserver(RenderContext* owner)
        : context(owner) {}
    RenderContext* context = nullptr;

protected:
    void teardown() override;
};

class RenderContextListener : public RefCountedObject {
public:
    using Handler = std::function<void(RenderContext* context, int32_t event, intptr_t argument)>;
    // Puts itself at the head of the context's chain.
    explicit RenderContextListener(RenderContext* owner, Handler handler = {});
    virtual void notify(int32_t event, intptr_t argument);

    RenderContext* context = nullptr;
    RenderContextListener* next = nullptr;
    Handler handler;

protected:
    void teardown() override;
};

class RenderContext : public RefCountedObject {
public:
    // The frame interval from the display's refresh rate.
    static Ref<RenderContext> create();

    void setWindow(ViewportSubject* window);
    void beginFrame();
    bool endFrame(bool presentWhole);
    // After the frame limiter's wait; the override and flags are for the target.
    bool present(const Rect& rect, host::HWND windowOverride, uint32_t flags);
    // A target exists and its set-up is not pending. On another thread only under the resource
    // mutex.
    bool isReady() const;
    // One pixel beyond each edge of the target.
    void clearTarget(Color color, bool withDepth);
    void clearRect(Color color, const Rect& rect);
    void viewportSpec(ViewportSpec& spec) const { spec = viewport_; }
    void setViewport(const ViewportSpec& spec);
    void targetRect(Rect& rect);
    // Pushes the texture's level 0 at the offset, or pops for null; the bottom entry stays.
    void pushRenderTarget(DeviceTexture* texture, int32_t x, int32_t y);
    void releaseDeviceObjects();
    void releaseTarget();

    // The registry is shared with decoder threads, whose objects join and leave it while the
    // main thread adds and removes others: these take the registry lock.
    void registerObject(RenderContextObject* object);
    void unregisterObject(RenderContextObject* object);
    // The registered objects in registry order, each with a reference of its own, taken under
    // the lock; objects whose last reference already went are left out.
    std::vector<Ref<RenderContextObject>> objectSnapshot();
    // From another thread whose texture found no video memory: the next outermost frame start
    // makes room for it (GpuTexture::makeRoom). Equal requests are asked for once.
    void requestTextureRoom(const TextureRoomRequest& request);

    // The quad helpers (quad_drawing.cpp). A quad's corners are basis points of texture-pixel
    // positions: origin + axis1 (x - eyeOffset.x) + axis2 (y - eyeOffset.y).
    // Untextured, through two triangles; p3 is the corner opposite p0.
    void fillQuad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, Color c0, Color c1, Color c2,
                  Color c3);
    // The quad of the first rectangle, each of the first count textures sampled over its own
    // rectangle, with per-vertex alpha; colours bottom-left, top-left, bottom-right, top-right.
    void drawTexturedQuad(std::span<GpuTexture* const> textures, int32_t count, const AffineBasis3& basis,
                          Vec2 eyeOffset, std::span<const RectF> rects, Color c0, Color c1, Color c2, Color c3);
    // One texture at its opacity, nothing at opacity 0. A premultiplied texture takes the
    // opacity on its colour channels too, as its blend adds them unscaled.
    void drawOpacityQuad(GpuTexture* texture, const AffineBasis3& basis, Vec2 eyeOffset, const RectF& rect);
    // The layout of a feathered quad of the texture rectangle seen from eye; the answer is the
    // edges it feathered, none when two adjacent edges are drawn nearly parallel.
    uint8_t layoutFeatheredQuad(FeatheredQuadLayout& layout, const AffineBasis3& basis, Vec2 eyeOffset, const Vec3& eye,
                                const RectF& rect, uint8_t edges) const;
    // A laid-out feathered quad with 0, 1 or 3 textures (the second and third sampled at
    // chromaCoordinateScale of the first's coordinates); colours top-left, top-right,
    // bottom-left, bottom-right, the ring fading from each to transparent.
    void drawFeatheredQuad(std::span<GpuTexture* const> textures, int32_t count, const FeatheredQuadLayout& layout,
                           Color c0, Color c1, Color c2, Color c3, uint8_t edges);

    // On another thread only under the resource mutex, and used only while it is held.
    WindowSwapChain* target() const { return target_; }
    ViewportSubject* window() const { return window_; }
    const Rect& targetRectangle() const { return targetRect_; }
    ObjectList* objects() const { return objects_; }
    // 32 triangles with two coordinate sets from every frame start on.
    VertexBatch* batch() const { return batch_; }
    ObjectList* renderTargetStack() const { return stack_; }
    RenderContextListener* listeners() const { return listeners_; }
    int32_t renderTargetOffsetX() const { return offsetX_; }
    int32_t renderTargetOffsetY() const { return offsetY_; }
    int32_t frameDepth() const { return frameDepth_; }
    // The eye of the perspective (camera.h): above the scene rectangle's centre, the scene's
    // pixel height in front of it.
    Vec3 eye() const;
    // Where the eye stands on the current render target, in pixels.
    Vec2 eyePixel() const;
    double pixelsPerUnitX() const { return pixelsPerUnitX_; }
    double pixelsPerUnitY() const { return pixelsPerUnitY_; }
    double unitsPerPixelX() const { return unitsPerPixelX_; }
    double unitsPerPixelY() const { return unitsPerPixelY_; }
    double sceneOriginX() const { return sceneOriginX_; }
    double sceneOriginY() const { return sceneOriginY_; }
    uint32_t frameInterval() const { return frameInterval_; }

protected:
    RenderContext();
    void teardown() override;

private:
    friend class RenderContextListener;
    friend class RenderWindowObserver;

    static void targetReleased(void* data, RefCountedObject* target);
    // The window's rectangle, or its monitor's for a full-screen window.
    Rect windowRect() const;
    bool sameRect(const Rect& rect) const;
    void makeTarget();
    void emptyStack();
    // At the outermost frame start: the room other threads asked for.
    void makeRequestedRoom();

    WindowSwapChain* target_ = nullptr;
    ViewportSubject* window_ = nullptr;
    Rect targetRect_;
    bool fullScreen_ = false;
    int32_t adapter_ = 0;
    host::HWND windowHandle_ = 0;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    VertexBatch* batch_ = nullptr;
    ObjectList* stack_ = nullptr;
    ObjectList* objects_ = nullptr;
    // Guards objects_ and roomRequests_.
    Ref<CriticalSection> objectsLock_ = makeRef<CriticalSection>();
    std::vector<TextureRoomRequest> roomRequests_;
    RenderWindowObserver* observer_ = nullptr;
    ViewportSpec viewport_;
    double clipScaleX_ = 0;
    double clipScaleY_ = 0;
    double sceneOriginX_ = 0;
    double sceneOriginY_ = 0;
    double unitsPerPixelX_ = 1;
    double unitsPerPixelY_ = 1;
    double pixelsPerUnitX_ = 1;
    double pixelsPerUnitY_ = 1;
    bool wasReady_ = false;
    RenderContextListener* listeners_ = nullptr;
    int32_t frameDepth_ = 0;
    uint32_t frameInterval_ = 0;
    uint32_t lastPresent_ = 0;
};

} // namespace zt
