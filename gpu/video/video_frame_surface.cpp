#include "gpu/video/video_frame_surface.h"

#include <algorithm>
#include <cstring>

#include "foundation/containers/bits.h"
#include "foundation/core/assert.h"
#include "gpu/context/render_context.h"
#include "gpu/device/device_manager.h"
#include "gpu/device/graphics_device.h"
#include "gpu/resources/device_surface.h"
#include "gpu/video/video_plane_texture.h"
#include "platform/windows/viewport_subject.h"

namespace zt {

namespace {

// The most a plane is locked past the picture.
constexpr int32_t planePadding = 8;

std::size_t slot(PlaneKind kind) {
    const auto index = static_cast<int32_t>(kind);
    ZT_ASSERT(index >= 0 && index <= 4, "video plane kind out of range");
    return static_cast<std::size_t>(index);
}

bool isChroma(PlaneKind kind) {
    return kind == PlaneKind::u || kind == PlaneKind::v;
}

// Repeats column w - 1 to the right of the first h rows and the whole of row h - 1 below them, so
// that the corner past both edges is filled too.
void padEdges(RowImage* image, int32_t w, int32_t h) {
    const int32_t width = image->width();
    const int32_t height = image->height();
    if (w <= 0 || h <= 0 || w > width || h > height) return;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = image->row(y);
        std::fill(row + w, row + width, row[w - 1]);
    }
    for (int32_t y = h; y < height; ++y) std::memcpy(image->row(y), image->row(h - 1), static_cast<std::size_t>(width));
}

} // namespace

int32_t paddedSide(int32_t side) {
    if (side <= 0) return 0;
    return std::min(static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(side))), side + planePadding);
}

Ref<VideoFrameSurface> VideoFrameSurface::create(RenderContext* context, int32_t width, int32_t height, bool rgb32) {
    auto surface = Ref<VideoFrameSurface>::adopt(new VideoFrameSurface(width, height));
    surface->paddedWidth_ = paddedSide(width);
    surface->paddedHeight_ = paddedSide(height);
    GraphicsDevice* device = graphicsDevice();
    // The adapter the context's target was made on.
    const int32_t adapter = device && context->window() ? device->adapterForRect(context->window()->visibleRect()) : 0;
    const bool planar =
        !rgb32 && device && device->supportsPixelShaders(adapter) && device->supportsLuminanceTextures(adapter);
    auto make = [&](PlaneKind kind, uint8_t textureKind, ImageSize size) {
        surface->planes_[slot(kind)] = VideoPlaneTexture::create(context, surface.get(), textureKind, size);
    };
    if (planar) {
        make(PlaneKind::y, textureKindLuminance, {width, height});
        make(PlaneKind::u, textureKindLuminance, {width / 2, height / 2});
        make(PlaneKind::v, textureKindLuminance, {width / 2, height / 2});
    } else if (rgb32) {
        make(PlaneKind::bgra32, textureKindPlain, {width, height});
    } else {
        make(PlaneKind::grey565, textureKind565, {width, height});
    }
    surface->setPlaneLayout(rgb32, !planar && !rgb32);
    return surface;
}

VideoFrameSurface::VideoFrameSurface(int32_t width, int32_t height)
    : MediaSurface(width, height) {}

void VideoFrameSurface::takeReleases() {
    if (planesReleased_.exchange(false, std::memory_order_acq_rel)) setFlagLocked();
}

Ref<RowImage> VideoFrameSurface::lockPlane(PlaneKind kind) {
    WorkerLockGuard guard(*this);
    takeReleases();
    LockedPlane& locked = locked_[slot(kind)];
    ZT_ASSERT(!locked.image, "video plane locked twice");
    VideoPlaneTexture* texture = planes_[slot(kind)].get();
    if (!texture) return nullptr;
    const int32_t w = isChroma(kind) ? paddedWidth_ / 2 : paddedWidth_;
    const int32_t h = isChroma(kind) ? paddedHeight_ / 2 : paddedHeight_;
    // Under the mutex, which a lost device's teardown holds, the texture cannot be released
    // between being found (or made again) and being held.
    GlobalMutexGuard mutex(deviceResourceMutex);
    DeviceTexture* device = texture->deviceTexture();
    // The level rectangle measures y upward from the bottom: the plane is locked over the top
    // rows, where drawing samples the frame at its own pixel coordinates.
    const int32_t top = texture->textureHeight();
    if (!device || !texture->lockLevelRect({0, top - h, w, top}, locked.image, 0)) return nullptr;
    locked.texture = Ref<DeviceTexture>::share(device);
    locked.staging = Ref<DeviceTexture>::share(device->staging);
    ++writeDepth_;
    return locked.image;
}

bool VideoFrameSurface::unlockPlane(PlaneKind kind, RowImage* image) {
    WorkerLockGuard guard(*this);
    LockedPlane& locked = locked_[slot(kind)];
    ZT_ASSERT(writeDepth_ >= 1 && locked.image && locked.image.get() == image, "video plane unlocked without its lock");
    if (kind == PlaneKind::y)
        padEdges(image, width(), height());
    else if (isChroma(kind))
        padEdges(image, width() / 2, height() / 2);
    bool unlocked;
    {
        GlobalMutexGuard mutex(deviceResourceMutex);
        unlocked = closeLock(kind);
    }
    // The lock is given back whatever the answer, so that detach never waits for it.
    --writeDepth_;
    takeReleases();
    return unlocked;
}

bool VideoFrameSurface::closeLock(PlaneKind kind) {
    LockedPlane& locked = locked_[slot(kind)];
    VideoPlaneTexture* texture = planes_[slot(kind)].get();
    bool unlocked = false;
    if (texture && texture->currentDeviceTexture() == locked.texture.get()) {
        if (DeviceSurface* level = locked.texture->surfaceLevel(0)) unlocked = level->unlockRect(locked.image);
    } else {
        // Released while locked: the level that was locked is closed directly, so that the
        // Direct3D lock ends, and the frame counts as not written.
        DeviceTexture* lockedTexture = locked.staging ? locked.staging.get() : locked.texture.get();
        if (DeviceSurface* level = lockedTexture->surfaceLevel(0)) level->unlockRect(locked.image);
    }
    locked = {};
    return unlocked;
}

void VideoFrameSurface::commit() {
    WorkerLockGuard guard(*this);
    takeReleases();
    GlobalMutexGuard mutex(deviceResourceMutex);
    for (const Ref<VideoPlaneTexture>& texture : planes_)
        if (texture) texture->syncDeviceTexture();
}

void VideoFrameSurface::detach() {
    WorkerLockGuard guard(*this);
    while (writeDepth_ > 0) yieldLock();
    releaseTextures();
    onDestroyed_ = nullptr;
    onDestroyedData_ = nullptr;
}

void VideoFrameSurface::releaseTextures() {
    {
        GlobalMutexGuard mutex(deviceResourceMutex);
        for (std::size_t i = 0; i < locked_.size(); ++i)
            if (locked_[i].image) closeLock(static_cast<PlaneKind>(i));
    }
    for (Ref<VideoPlaneTexture>& texture : planes_)
        if (texture) {
            texture->forgetSurface();
            texture.reset();
        }
}

void VideoFrameSurface::setOnDestroyed(DestroyedCallback callback, void* data) {
    WorkerLockGuard guard(*this);
    onDestroyed_ = callback;
    onDestroyedData_ = data;
}

VideoPlaneTexture* VideoFrameSurface::plane(PlaneKind kind) const {
    return planes_[slot(kind)].get();
}

int32_t VideoFrameSurface::writeDepth() {
    WorkerLockGuard guard(*this);
    return writeDepth_;
}

void VideoFrameSurface::teardown() {
    const bool beingWritten = writeDepth_ != 0;
    if (onDestroyed_) onDestroyed_(onDestroyedData_, this);
    if (beingWritten) {
        // Nothing will unlock: the textures go at once, and the broken contract is reported
        // once the surface is torn down.
        releaseTextures();
    } else {
        detach();
    }
    MediaSurface::teardown();
    ZT_ASSERT(!beingWritten, "video frame surface destroyed while a plane is locked");
}

} // namespace zt
