#pragma once
// GpuTexture: a picture on the GPU of a given size and kind. Its device texture is made on first
// use (sides the powers of two at or above the contents, at least minTextureSide), filled by the
// subclass through drawContents, given up on a size, kind or mipmap change and on a device
// change, and made again on next use. When video memory runs out for a render-target texture,
// plain and luminance textures of the same context give up theirs, newest first, in shrinking
// halves.
//
// Threads. deviceTexture and the level locks are also called from decoder threads, on textures
// those threads write (video planes); the device work inside takes the Direct3D resource mutex.
// The rule of render_context.h holds: only the main thread takes a device texture from another
// texture, since it may be binding or drawing that one. On the main thread evictions happen at
// once, as above. On another thread a render target that finds no video memory is not made this
// time: the context is asked for room, its next frame start runs the same eviction passes on the
// main thread (makeRoom), and the next attempt makes the texture. The make holds the resource
// mutex from the context's readiness to its end, so the target it uses stays the context's.
#include <cstdint>

#include "foundation/core/ref.h"
#include "gpu/context/render_context.h"
#include "imaging/pictures/image.h"
#include "imaging/pictures/row_image.h"

namespace zt {

struct BatchVertex;
class DeviceTexture;
class WindowSwapChain;

class GpuTexture : public RenderContextObject {
public:
    // The context must be set. Subclasses are made the same way: constructed, then joined to the
    // context's registry (RenderContextObject::joined), so that no eviction walk on another
    // thread meets one half made.
    static Ref<GpuTexture> create(RenderContext* context);

    // Made when missing on a ready context, and uploaded when its contents are not.
    virtual DeviceTexture* deviceTexture();
    virtual void setSize(ImageSize size);
    // Paints level 0 into the locked image, content row 0 at the image's top; plain textures
    // have nothing to paint.
    virtual void drawContents(RowImage* image);
    // Fills every level from the contents; a level that cannot be locked leaves the texture not
    // uploaded, to try again on next use.
    virtual void upload();
    void releaseDevice() override;
    // After the contents changed.
    virtual void syncDeviceTexture();
    // On the main thread at a frame start: the eviction passes a texture of the request would
    // run, each attempt a trial texture freed at once, so that the requester's next attempt finds
    // the room.
    static void makeRoom(RenderContext* context, const TextureRoomRequest& request);

    // Locks the rectangle of the level, measured with y upward from the texture's bottom edge;
    // the image's rows run downward as in the texture. False without device texture, for an
    // empty clipped rectangle or when the lock failed. Unlock through the level's surface.
    bool lockLevelRect(const Rect& rect, Ref<BorrowedRowImage>& image, int32_t level);

    // A texture kind of device_texture.h; releases the device side.
    void setKind(uint8_t kind);
    void setMipmapped(bool mipmapped);
    void setPremultipliedAlpha(bool premultiplied);
    // u and v in texture pixels into the vertex's coordinate pair for the slot.
    void scaleTextureCoordinates(BatchVertex& vertex, float u, float v, int32_t slot) const;

    DeviceTexture* currentDeviceTexture() const { return deviceTexture_; }
    uint8_t kind() const { return kind_; }
    int32_t contentWidth() const { return contentWidth_; }
    int32_t contentHeight() const { return contentHeight_; }
    int32_t textureWidth() const { return textureWidth_; }
    int32_t textureHeight() const { return textureHeight_; }
    double reciprocalWidth() const { return reciprocalWidth_; }
    double reciprocalHeight() const { return reciprocalHeight_; }
    bool mipmapped() const { return mipmapped_; }
    bool premultiplied() const { return premultiplied_; }
    bool uploaded() const { return uploaded_; }

    double lodBias = 0;
    // Point filtering instead of linear.
    bool nearestSampling = false;
    uint8_t opacity = 255;

protected:
    explicit GpuTexture(RenderContext* context);
    void teardown() override;
    bool holdsDevice(const RefCountedObject* object) const override;

    DeviceTexture* deviceTexture_ = nullptr;
    uint8_t kind_ = 0;
    int32_t contentWidth_ = 0;
    int32_t contentHeight_ = 0;
    int32_t textureWidth_ = 0;
    int32_t textureHeight_ = 0;
    double reciprocalWidth_ = 0;
    double reciprocalHeight_ = 0;
    bool mipmapped_ = false;
    bool mipmapOnceRequested_ = false;
    bool premultiplied_ = false;
    bool uploaded_ = false;

private:
    DeviceTexture* makeDeviceTexture(WindowSwapChain* target);
    // On the main thread: releases the device sides of plain and luminance textures of the
    // context, newest first in shrinking halves, until the texture can be made.
    static DeviceTexture* makeAfterEvictions(RenderContext* context, WindowSwapChain* target,
                                             const TextureRoomRequest& wanted);
};

// The power of two at or above the side, at least minTextureSide; 0 for a side of 0 or less.
int32_t textureSideFor(int32_t side);

} // namespace zt
