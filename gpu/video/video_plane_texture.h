#pragma once
// VideoPlaneTexture: one plane of a video frame surface on the GPU (L8 for Y, U and V, A8R8G8B8
// or R5G6B5 for the single-texture layouts). Decoders write it through the surface's locks;
// when its device texture goes (device change, eviction), the surface learns that the frame must
// be written again. Its device texture is made, read and released under the resource mutex; the
// main thread draws it through deviceTexture, not currentDeviceTexture.
#include <cstdint>

#include "foundation/core/ref.h"
#include "gpu/context/gpu_texture.h"

namespace zt {

class VideoFrameSurface;

class VideoPlaneTexture : public GpuTexture {
public:
    // Kind 0, 3 or 4 of device_texture.h at the size; the device texture is made at once.
    static Ref<VideoPlaneTexture> create(RenderContext* context, VideoFrameSurface* surface, uint8_t kind,
                                         ImageSize size);

    // Under the resource mutex, which the surface's locks hold: the main thread drawing the
    // plane and a decoder locking it may both find the device texture missing and make it.
    DeviceTexture* deviceTexture() override;
    // Gives up the device texture as the base does, then tells the surface.
    void releaseDevice() override;
    // The surface is going: later releases tell nobody.
    void forgetSurface();

private:
    VideoPlaneTexture(RenderContext* context, VideoFrameSurface* surface);

    // Read and cleared under the resource mutex, which every release of a device texture holds
    // or takes, so that a release on another thread never meets a surface that is gone.
    VideoFrameSurface* surface_;
};

} // namespace zt
