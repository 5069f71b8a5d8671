/*
 * Ties drawing to one window: it keeps the window's swap chain, the viewport and its matrices, a
 * stack of render targets and a registry of objects with device resources. setWindow and
 * beginFrame compare the window with the remembered state and call makeTarget when it differs;
 * without a ready target the drawing calls return early. The outermost beginFrame also runs queued
 * evictions, announces a new target to the registered objects and starts the scene that the
 * matching endFrame ends. Registry and room requests are shared between threads under
 * objectsLock_, and target_ is swapped under the device resource mutex.
 */
#include "gpu/context/render_context.h"

#include <algorithm>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "foundation/threads/thread.h"
#include "gpu/context/camera.h"
#include "gpu/context/frame_limiter.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/context/vertex_batch.h"
#include "gpu/device/device_manager.h"
#include "gpu/device/graphics_device.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_object.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/target/window_swap_chain.h"
#include "platform/display/monitor_list.h"
#include "platform/windows/viewport_subject.h"

namespace zt {

// A rectangle that lies on no monitor falls back to the first one; without a monitor list the
// answer is empty, and makeTarget makes no target for an empty rectangle.
Rect monitorRectForRect(const Rect& rect) {
    MonitorList* monitors = monitorList();
    if (!monitors) return {};
    const Monitor* monitor = monitors->monitorForRect(rect);
    return rectOfMonitor(monitor ? monitor : monitors->item(0));
}

// Only stores the owner. Registering is left to joinContext, because another thread's walk over
// the registry could otherwise meet an object whose subclass is not constructed yet.
RenderContextObject::RenderContextObject(RenderContext* owner)
    : context_(owner) {}

void RenderContextObject::joinContext() {
    if (context_) context_->registerObject(this);
}

// The context is cleared first, so the object leaves the registry at most once.
void RenderContextObject::teardown() {
    if (RenderContext* owner = std::exchange(context_, nullptr)) owner->unregisterObject(this);
    RefCountedObject::teardown();
}

// Release handler for device objects, with the owner as data. When the owner still holds the
// object, its own releaseDevice gives it up and clears its pointer; otherwise only the object
// itself is freed.
void RenderContextObject::deviceReleased(void* data, RefCountedObject* released) {
    auto* owner = static_cast<RenderContextObject*>(data);
    if (owner->holdsDevice(released))
        owner->releaseDevice();
    else
        RefCountedObject::free(released);
}

// Takes over the caller's reference to held, which releaseDevice frees. It joins the registry only
// here in the body, once object is set.
GpuObjectHolder::GpuObjectHolder(RenderContext* owner, DeviceObject* held)
    : RenderContextObject(owner)
    , object(held) {
    ZT_ASSERT(owner, "GPU object holder without context");
    joinContext();
}

// The pointer is cleared before the free, so a call back into the holder meanwhile finds nothing
// to release.
void GpuObjectHolder::releaseDevice() {
    RefCountedObject::free(std::exchange(object, nullptr));
}

void GpuObjectHolder::teardown() {
    releaseDevice();
    RenderContextObject::teardown();
}

// Detaches the context from its window: with window_ null, beginFrame skips the window checks and
// makeTarget makes nothing. The context's own teardown clears the back pointer first, so this part
// is then skipped.
void RenderWindowObserver::teardown() {
    if (RenderContext* owner = std::exchange(context, nullptr)) {
        owner->window_ = nullptr;
        owner->observer_ = nullptr;
    }
    RefCountedObject::teardown();
}

// Links itself at the head of the context's list, so the newest listener is notified first. The
// list holds plain pointers and owns nothing.
RenderContextListener::RenderContextListener(RenderContext* owner, Handler function)
    : context(owner)
    , handler(std::move(function)) {
    if (context) {
        next = context->listeners_;
        context->listeners_ = this;
    }
}

void RenderContextListener::notify(int32_t event, intptr_t argument) {
    if (handler) handler(context, event, argument);
}

void RenderContextListener::teardown() {
    if (context) {
        // Walking the links rather than the listeners lets the head be removed like any other
        // entry.
        for (RenderContextListener** link = &context->listeners_; *link; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                break;
            }
        }
    }
    context = nullptr;
    next = nullptr;
    RefCountedObject::teardown();
}

RenderContext::RenderContext()
    : stack_(new ObjectList)
    , objects_(new ObjectList) {
    MonitorList* monitors = monitorList();
    frameInterval_ = frameIntervalForRate(monitors ? monitors->refreshRate() : 0);
}

Ref<RenderContext> RenderContext::create() {
    auto context = Ref<RenderContext>::adopt(new RenderContext);
    // The batch registers like every other object; the context holds its only reference.
    context->batch_ = VertexBatch::create(context.get()).detach();
    return context;
}

// Registering twice is harmless: the list keeps one entry, so a single unregisterObject removes
// it.
void RenderContext::registerObject(RenderContextObject* object) {
    CriticalSectionGuard guard(*objectsLock_);
    if (objects_->indexOf(object) < 0) objects_->add(object);
}

void RenderContext::unregisterObject(RenderContextObject* object) {
    CriticalSectionGuard guard(*objectsLock_);
    objects_->remove(object);
}

// Collects references under the lock so that callers can walk the objects without it, while others
// register or leave. tryAddRef skips objects already on their way to destruction. The snapshot may
// end up with the last reference, in which case the object is torn down on the walking thread.
std::vector<Ref<RenderContextObject>> RenderContext::objectSnapshot() {
    std::vector<Ref<RenderContextObject>> snapshot;
    CriticalSectionGuard guard(*objectsLock_);
    snapshot.reserve(static_cast<std::size_t>(objects_->count()));
    for (int32_t i = 0; i < objects_->count(); ++i) {
        auto* object = dynamic_cast<RenderContextObject*>(objects_->get(i));
        if (RefCountedObject::tryAddRef(object)) snapshot.push_back(Ref<RenderContextObject>::adopt(object));
    }
    return snapshot;
}

// Equal requests are merged, so a thread that fails again and again before the next frame causes
// one eviction run.
void RenderContext::requestTextureRoom(const TextureRoomRequest& request) {
    CriticalSectionGuard guard(*objectsLock_);
    if (std::find(roomRequests_.begin(), roomRequests_.end(), request) == roomRequests_.end())
        roomRequests_.push_back(request);
}

void RenderContext::makeRequestedRoom() {
    // Only the main thread evicts; a frame on another thread leaves the requests to it.
    if (!isMainThread()) return;
    std::vector<TextureRoomRequest> requests;
    {
        CriticalSectionGuard guard(*objectsLock_);
        // Swapping the list out keeps the lock short; a request that arrives during the evictions
        // waits for the next frame.
        requests.swap(roomRequests_);
    }
    for (const TextureRoomRequest& request : requests) GpuTexture::makeRoom(this, request);
}

// The order matters. Listeners are cut off first, so they get no target event from the
// releaseTarget below; the observer loses its back pointer before it leaves the window. The batch
// must go while the registry still exists, because its teardown unregisters it.
void RenderContext::teardown() {
    while (RenderContextListener* listener = listeners_) {
        listeners_ = listener->next;
        listener->context = nullptr;
        listener->next = nullptr;
    }
    if (RenderWindowObserver* observer = std::exchange(observer_, nullptr)) {
        observer->context = nullptr;
        if (window_) window_->attachedObjects()->remove(observer);
        observer->free();
    }
    window_ = nullptr;
    releaseTarget();
    RefCountedObject::free(std::exchange(batch_, nullptr));
    emptyStack();
    RefCountedObject::free(std::exchange(stack_, nullptr));
    // The registry does not own its objects: they only forget this context.
    {
        CriticalSectionGuard guard(*objectsLock_);
        for (int32_t i = 0; i < objects_->count(); ++i)
            if (auto* object = dynamic_cast<RenderContextObject*>(objects_->get(i))) object->forgetContext();
        objects_->setCount(0);
        roomRequests_.clear();
    }
    RefCountedObject::free(std::exchange(objects_, nullptr));
    RefCountedObject::teardown();
}

// Makes the same choice as setWindow, so that beginFrame can compare the result with targetRect_.
Rect RenderContext::windowRect() const {
    if (!window_) return {};
    return window_->flag() ? monitorRectForRect(window_->rectangle()) : window_->rectangle();
}

bool RenderContext::sameRect(const Rect& rect) const {
    return sameRectOrBothEmpty(rect, targetRect_);
}

// Returns early when window, full-screen state and rectangle are unchanged. Device objects are
// released for a new window or when full screen is entered, kept or left; a windowed resize from
// 800x600 to 1024x768 keeps them and replaces only the target.
void RenderContext::setWindow(ViewportSubject* window) {
    ZT_ASSERT(window, "render context bound to no window");
    const bool fullScreen = window->flag();
    const Rect rect = fullScreen ? monitorRectForRect(window->rectangle()) : window->rectangle();
    currentLogger()->logRect(contextRectLog, rect, u"");
    if (window == window_ && fullScreen == fullScreen_ && sameRect(rect)) return;
    const bool newWindow = window != window_;
    if (newWindow) {
        if (!observer_) {
            observer_ = new RenderWindowObserver(this);
        } else if (window_) {
            // One observer serves the context for life and moves from window to window; the
            // context keeps its own reference, freed in teardown.
            window_->attachedObjects()->remove(observer_);
        }
        window->attachedObjects()->add(observer_);
    }
    if (newWindow || fullScreen || fullScreen_) releaseDeviceObjects();
    targetRect_ = rect;
    window_ = window;
    fullScreen_ = fullScreen;
    windowHandle_ = window->windowHandle();
    makeTarget();
}

// Replaces the target. Any failure after the old one is released leaves target_ null, which makes
// the next beginFrame with a window try again. The viewport starts at 0, 0 while the scene keeps
// the target rectangle's own coordinates: for 100, 50 to 900, 650 the viewport is 0, 0, 800, 600
// and scene x runs from 100 to 900, one unit per pixel.
void RenderContext::makeTarget() {
    // This comes before the release, so a window that shrinks to nothing keeps its old target
    // until it has a size again.
    if (targetRect_.isEmpty()) return;
    viewport_ = ViewportSpec{};
    viewport_.viewport = {0, 0, targetRect_.width(), targetRect_.height()};
    viewport_.sceneRect = rectFFromRect(targetRect_);
    viewport_.sceneSizeX = static_cast<float>(targetRect_.width());
    viewport_.sceneSizeY = static_cast<float>(targetRect_.height());
    releaseTarget();
    if (!window_) {
        currentLogger()->log(contextNoWindowLog);
        return;
    }
    GraphicsDevice* device = graphicsDevice();
    if (!device || !device->checkDeviceState()) {
        currentLogger()->log(contextDeviceStateLog);
        return;
    }
    adapter_ = device->adapterForRect(window_->visibleRect());
    AdapterDisplayMode mode;
    if (!device->displayMode(mode, adapter_)) {
        currentLogger()->logInt(contextNoModeLog, adapter_, u"");
        return;
    }
    mode.adapter = adapter_;
    WindowSwapChain* made = device->createWindowTarget(window_, mode);
    // Lets a release that starts elsewhere reach targetReleased, so that target_ does not keep
    // pointing at a dead target.
    if (made) made->releaseHandler = {targetReleased, this};
    // A decoder thread that makes a texture holds this mutex while it uses the target, so the
    // pointer must not change under it.
    GlobalMutexGuard guard(deviceResourceMutex);
    target_ = made;
}

void RenderContext::targetReleased(void* data, RefCountedObject* released) {
    auto* context = static_cast<RenderContext*>(data);
    if (context->target_ == released)
        context->releaseTarget();
    else
        RefCountedObject::free(released);
}

void RenderContext::emptyStack() {
    if (!stack_) return;
    while (stack_->count() > 0) RefCountedObject::free(stack_->extract(stack_->count() - 1));
}

// The pointer is taken under the mutex and freed outside it. The stack goes too, since its bottom
// entry refers to the old target's surface, and clearing wasReady_ makes beginFrame announce the
// next target.
void RenderContext::releaseTarget() {
    WindowSwapChain* released = nullptr;
    {
        GlobalMutexGuard guard(deviceResourceMutex);
        released = std::exchange(target_, nullptr);
    }
    RefCountedObject::free(released);
    wasReady_ = false;
    emptyStack();
    for (RenderContextListener* listener = listeners_; listener;) {
        // Read before the call, because the handler may tear down its own listener.
        RenderContextListener* following = listener->next;
        listener->notify(contextTargetReleasedEvent, 0);
        listener = following;
    }
}

void RenderContext::releaseDeviceObjects() {
    for (const Ref<RenderContextObject>& object : objectSnapshot()) object->releaseDevice();
}

bool RenderContext::isReady() const {
    return target_ && target_->state != targetSetUpPending;
}

// Frames nest, and only the outermost call does the work. The depth is counted even when no target
// is ready, so each beginFrame needs its endFrame whatever happened here.
void RenderContext::beginFrame() {
    if (++frameDepth_ > 1) return;
    if (window_) {
        const Rect rect = windowRect();
        const bool fullScreen = window_->flag();
        // A missing target counts as a change, so a failed makeTarget is repeated at each
        // outermost frame.
        if (!(target_ && sameRect(rect) && window_->windowHandle() == windowHandle_ && fullScreen == fullScreen_)) {
            currentLogger()->logRect(contextRectLog, rect, u"");
            if (fullScreen_ || fullScreen) releaseDeviceObjects();
            fullScreen_ = fullScreen;
            targetRect_ = rect;
            windowHandle_ = window_->windowHandle();
            makeTarget();
        }
    }
    makeRequestedRoom();
    const bool ready = isReady();
    // Runs once per target: on the change from not ready to ready, not on every frame.
    if (ready && !wasReady_)
        for (const Ref<RenderContextObject>& object : objectSnapshot()) object->targetReady(target_);
    wasReady_ = ready;
    if (!ready) return;
    target_->setCullMode(true);
    batch_->reserve(contextBatchTriangles, contextBatchCoordinateSets);
    // The stack is empty only after a target was released. The entry added here, with offset 0, 0,
    // is the one that pops return to.
    if (stack_->count() == 0) {
        stack_->add(new RenderTargetStackEntry(0, 0, target_->currentRenderTarget()));
        ViewportSpec spec = viewport_;
        spec.viewShiftX = 0;
        spec.viewShiftY = 0;
        setViewport(spec);
    }
    target_->beginScene();
}

// Inner calls answer true and do nothing. With presentWhole the result is that of present and
// replaces endScene's.
bool RenderContext::endFrame(bool presentWhole) {
    ZT_ASSERT(frameDepth_ >= 1, "frame ended that was not begun");
    if (--frameDepth_ > 0) return true;
    if (!isReady()) return false;
    bool answer = target_->endScene();
    if (presentWhole) answer = present({0, 0, targetRect_.width(), targetRect_.height()}, 0, 1);
    return answer;
}

// Waits out the rest of the frame interval before presenting. The wait and the new time stamp
// happen even without a target, so a loop that calls this stays paced.
bool RenderContext::present(const Rect& rect, host::HWND windowOverride, uint32_t flags) {
    // The target's present takes no override and no flags: it presents to its own window.
    (void)windowOverride;
    (void)flags;
    FrameClock& clock = frameClock();
    if (const uint32_t delay = frameLimiterDelay(frameInterval_, lastPresent_, clock.now())) clock.sleep(delay);
    const bool answer = target_ ? target_->present(rect, rect) : false;
    lastPresent_ = clock.now();
    return answer;
}

void RenderContext::clearTarget(Color color, bool withDepth) {
    if (!isReady()) return;
    // One pixel larger on each side than the target: for 800x600 it is -1, -1, 801, 601.
    const Rect all{-1, -1, targetRect_.width() + 1, targetRect_.height() + 1};
    target_->clear(&all, 1, color, contextClearDepth, withDepth ? clearTargetFlag | clearDepthFlag : clearTargetFlag);
}

void RenderContext::clearRect(Color color, const Rect& rect) {
    if (!isReady()) return;
    target_->clear(&rect, 1, color, contextClearDepth, clearTargetFlag);
}

// Gives the current render target's area in window pixels: a 256x128 texture pushed at 40, 20
// gives 40, 20, 296, 148. While not ready it gives the window's size at 0, 0.
void RenderContext::targetRect(Rect& rect) {
    rect = {0, 0, targetRect_.width(), targetRect_.height()};
    if (!isReady()) return;
    if (DeviceSurface* current = target_->currentRenderTarget()) {
        const ImageSize size = current->size();
        rect = {offsetX_, offsetY_, offsetX_ + size.width, offsetY_ + size.height};
    }
}

// Derives the scales and matrices for the spec. Nothing changes, viewport_ included, when no
// target is ready or the viewport is empty; this also keeps the divisions by width and height away
// from zero.
void RenderContext::setViewport(const ViewportSpec& spec) {
    if (!isReady() || spec.viewport.isEmpty()) return;
    target_->setViewport(spec.viewport, viewportMinDepth, viewportMaxDepth);
    const double width = spec.viewport.width();
    const double height = spec.viewport.height();
    clipScaleX_ = clipScaleNumerator / width;
    clipScaleY_ = clipScaleNumerator / height;
    // Stored before the matrices are built, because eye and eyePixel read viewport_.
    viewport_ = spec;
    const double sceneWidth = static_cast<double>(spec.sceneRect.right) - spec.sceneRect.left;
    const double sceneHeight = static_cast<double>(spec.sceneRect.bottom) - spec.sceneRect.top;
    // A scene 400 units wide on a sceneSizeX of 800 gives 0.5 units per pixel. A zero size or a
    // zero extent falls back to 1, as the value is divided by below.
    unitsPerPixelX_ = spec.sceneSizeX != 0 ? sceneWidth / spec.sceneSizeX : 1;
    unitsPerPixelY_ = spec.sceneSizeY != 0 ? sceneHeight / spec.sceneSizeY : 1;
    if (unitsPerPixelX_ == 0) unitsPerPixelX_ = 1;
    if (unitsPerPixelY_ == 0) unitsPerPixelY_ = 1;
    pixelsPerUnitX_ = pixelsPerUnitNumerator / unitsPerPixelX_;
    pixelsPerUnitY_ = pixelsPerUnitNumerator / unitsPerPixelY_;
    // When the viewport is as wide as sceneSizeX the last two terms cancel and the origin is the
    // scene's left edge; otherwise they shift it by a share of the difference.
    sceneOriginX_ = spec.sceneRect.left - sceneOriginFactor * unitsPerPixelX_ * width + sceneOriginFactor * sceneWidth;
    sceneOriginY_ = spec.sceneRect.top - sceneOriginFactor * unitsPerPixelY_ * height + sceneOriginFactor * sceneHeight;

    // The matrices of camera.h.
    const Vec3 e = eye();
    const Vec2 pe = eyePixel();
    const double depth = -e.z;
    // Together with m[3][2] below, this maps a view depth of cameraNear to 0 and of cameraFar to 1
    // after the division by w.
    const double q = cameraFar / (cameraFar - cameraNear);
    host::D3DMATRIX world{};
    world.m[0][0] = static_cast<float>(pixelsPerUnitX_);
    // The sign flips y: the scene's y runs down, the view's runs up.
    world.m[1][1] = static_cast<float>(-pixelsPerUnitY_);
    world.m[2][2] = static_cast<float>(cameraTangent);
    world.m[3][0] = static_cast<float>(-pixelsPerUnitX_ * e.x);
    world.m[3][1] = static_cast<float>(pixelsPerUnitY_ * e.y);
    world.m[3][2] = static_cast<float>(depth);
    world.m[3][3] = 1;
    host::D3DMATRIX view;
    setIdentity(view);
    host::D3DMATRIX projection{};
    // At scene z 0 the view depth, and so w, equals depth. The division cancels this factor there,
    // and an offset of n from the eye becomes n * clipScaleX_ in clip space.
    projection.m[0][0] = static_cast<float>(clipScaleX_ * depth);
    projection.m[1][1] = static_cast<float>(clipScaleY_ * depth);
    // Row 2 is multiplied by the view depth, which the division by w removes again, so it shifts
    // points of every depth alike and the eye's axis lands on eyePixel.
    projection.m[2][0] = static_cast<float>(clipScaleX_ * (pe.x - spec.viewport.left) - 1);
    projection.m[2][1] = static_cast<float>(1 - clipScaleY_ * (pe.y - spec.viewport.top));
    projection.m[2][2] = static_cast<float>(q);
    projection.m[2][3] = 1;
    projection.m[3][2] = static_cast<float>(-q * cameraNear);
    target_->setTransform(0, world);
    target_->setTransform(1, view);
    target_->setTransform(2, projection);
}

// The eye is centred over the scene rectangle at a distance of sceneSizeY. For 0, 0 to 800, 600
// with sceneSizeY 600 it is at 400, 300, -600.
Vec3 RenderContext::eye() const {
    const RectF& r = viewport_.sceneRect;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2, -viewport_.sceneSizeY};
}

// The pixel of the current render target that the eye looks at. Subtracting the pushed offset
// keeps the picture in place in window terms: with sceneSizeX 800, no shifts and an offset of 40,
// the centre lies at 360 in the texture.
Vec2 RenderContext::eyePixel() const {
    const auto [centreX, centreY] = target_ ? target_->pixelCentreOffset() : std::pair<float, float>{0, 0};
    return {static_cast<float>(viewport_.pixelOriginX + viewport_.sceneSizeX / 2 + viewport_.viewShiftX + centreX -
                               offsetX_),
            static_cast<float>(viewport_.pixelOriginY + viewport_.sceneSizeY / 2 + viewport_.viewShiftY + centreY -
                               offsetY_)};
}

// With a texture, drawing goes to its level 0, placed at x, y of the window; with null, the
// previous target comes back. The viewport's view shift is cleared either way and a pop does not
// restore it.
void RenderContext::pushRenderTarget(DeviceTexture* texture, int32_t x, int32_t y) {
    if (!isReady()) return;
    if (stack_->count() == 0) stack_->add(new RenderTargetStackEntry(0, 0, target_->currentRenderTarget()));
    if (texture) {
        offsetX_ = x;
        offsetY_ = y;
        DeviceSurface* surface = texture->surfaceLevel(0);
        stack_->add(new RenderTargetStackEntry(x, y, surface));
        target_->setRenderTarget(surface);
    } else {
        // The bottom entry is not extracted, so one pop too many stays on the target's own
        // surface.
        if (stack_->count() > 1) {
            auto* top = dynamic_cast<RenderTargetStackEntry*>(stack_->extract(stack_->count() - 1));
            ZT_ASSERT(top, "render-target stack holds something else");
            top->free();
        }
        auto* current = dynamic_cast<RenderTargetStackEntry*>(stack_->last());
        ZT_ASSERT(current, "render-target stack without bottom entry");
        target_->setRenderTarget(current->surface);
        offsetX_ = current->x;
        offsetY_ = current->y;
    }
    ViewportSpec spec = viewport_;
    spec.viewShiftX = 0;
    spec.viewShiftY = 0;
    // Needs the new surface and offsets in place, as it reads both. Taking the offset off again
    // makes the viewport start at 0, 0 of the surface.
    targetRect(spec.viewport);
    spec.viewport = {spec.viewport.left - offsetX_, spec.viewport.top - offsetY_, spec.viewport.right - offsetX_,
                     spec.viewport.bottom - offsetY_};
    setViewport(spec);
}

} // namespace zt
