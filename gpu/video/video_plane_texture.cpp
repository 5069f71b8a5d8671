/*
 * Puts the base class's making and release of a device texture under the resource mutex, and
 * passes each real loss on to the owning surface until that surface is forgotten.
 */
#include "gpu/video/video_plane_texture.h"

#include "gpu/device/device_manager.h"
#include "gpu/video/video_frame_surface.h"

namespace zt {

Ref<VideoPlaneTexture> VideoPlaneTexture::create(RenderContext* context, VideoFrameSurface* surface, uint8_t kind,
                                                 ImageSize size) {
    auto texture = Ref<VideoPlaneTexture>::adopt(new VideoPlaneTexture(context, surface));
    texture->setKind(kind);
    texture->setSize(size);
    texture->deviceTexture();
    return texture;
}

VideoPlaneTexture::VideoPlaneTexture(RenderContext* context, VideoFrameSurface* surface)
    : GpuTexture(context)
    , surface_(surface) {}

DeviceTexture* VideoPlaneTexture::deviceTexture() {
    // lockPlane already holds this mutex when it calls here, so the mutex must be re-entrant.
    GlobalMutexGuard guard(deviceResourceMutex);
    return GpuTexture::deviceTexture();
}

void VideoPlaneTexture::releaseDevice() {
    GlobalMutexGuard guard(deviceResourceMutex);
    // Read before the base gives the texture up; a plane that had none lost no frame.
    const bool had = currentDeviceTexture() != nullptr;
    GpuTexture::releaseDevice();
    if (had && surface_) surface_->planeReleased();
}

void VideoPlaneTexture::forgetSurface() {
    GlobalMutexGuard guard(deviceResourceMutex);
    surface_ = nullptr;
}

} // namespace zt
