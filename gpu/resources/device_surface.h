#pragma once
// DeviceSurface: one level of a device texture, or a back buffer, or a system-memory copy of a
// render target: a render target, a copy source and pixel memory that can be locked. A level of
// a texture in video memory is written through the texture's staging texture, which the texture
// copies up before it is drawn.
#include <cstdint>

#include "foundation/core/ref.h"
#include "gpu/resources/device_object.h"
#include "host/d3d9/interfaces.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class DeviceTexture;

class DeviceSurface : public DeviceObject {
public:
    // Takes over the reference to the surface.
    DeviceSurface(RenderDevice* device, DeviceTexture* owner, int32_t level, host::IDirect3DSurface9* surface);

    // The whole surface copied into the image's origin.
    virtual bool copyToImage(RowImage* destination);
    // The surface's size; empty when the surface cannot tell.
    virtual ImageSize size();
    virtual PixelFormat* pixelFormat();
    // The rectangle's pixels as a picture that keeps this surface alive; null when the lock
    // failed. Read only locks leave the surface's contents as they are.
    virtual Ref<BorrowedRowImage> lockRect(const Rect& rect, bool readOnly);
    // Ends the lock of the picture lockRect answered, and lets go of it.
    virtual bool unlockRect(Ref<BorrowedRowImage>& image);
    virtual bool isRenderTarget() const { return false; }

    int32_t level() const { return level_; }
    host::IDirect3DSurface9* surface() const { return surface_; }
    DeviceTexture* texture() const { return texture_; }

protected:
    void teardown() override;

private:
    // Locks the surface itself, not a staging copy.
    Ref<BorrowedRowImage> lockDirect(host::IDirect3DSurface9* surface, const Rect& rect, bool readOnly);
    // Whether writes go through the owning texture's staging texture.
    bool throughStaging() const;

    int32_t level_ = 0;
    host::IDirect3DSurface9* surface_ = nullptr;
    DeviceTexture* texture_ = nullptr;
};

// Levels of render-target textures and back buffers: read back through a system-memory copy.
class RenderTargetSurface : public DeviceSurface {
public:
    using DeviceSurface::DeviceSurface;
    bool copyToImage(RowImage* destination) override;
    bool isRenderTarget() const override { return true; }
};

} // namespace zt
