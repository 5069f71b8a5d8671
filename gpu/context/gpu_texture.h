#pragma once
// GpuTexture: a picture on the GPU of a given size and kind. Its device texture is made on first
// use (sides the powers of two at or above the contents, at least minTextureSide), filled by the
// subclass through drawContents, given up on a size, kind or mipmap change and on a device
// change, and made again on next use. When video memory runs out for a render-target texture,
// plain and luminance textures of the same context give up theirs, newest first, in shrinking
// halves. deviceTexture and the level locks are also called from decoder threads; the device
// work inside takes the Direct3D resource mutex, the registry walk the context's registry lock.
#include <cstdint>

#include "foundation/core/ref.h"
#include "gpu/context/render_context.h"
#include "imaging/pictures/image.h"
#include "imaging/pictures/row_image.h"

namespace zt {

struct BatchVertex;
class DeviceTexture;

class GpuTexture : public RenderContextObject {
public:
    // The context must be set.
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
    DeviceTexture* makeDeviceTexture();
    // Releases the device sides of plain and luminance textures of the context, newest first in
    // shrinking halves, until the texture can be made.
    DeviceTexture* makeAfterEvictions();
};

// The power of two at or above the side, at least minTextureSide; 0 for a side of 0 or less.
int32_t textureSideFor(int32_t side);

} // namespace zt
