#pragma once
// DeviceTexture: a Direct3D texture of one of six kinds on a window's render device, with the
// sampler settings it is drawn with, its level surfaces, and for textures in video memory the
// staging texture through which its pixels are written.
#include <cstdint>
#include <vector>

#include "gpu/resources/device_object.h"
#include "host/d3d9/interfaces.h"

namespace zt {

class DeviceSurface;

// Texture kinds.
constexpr uint8_t textureKindPlain = 0;
constexpr uint8_t textureKindTarget = 1;
constexpr uint8_t textureKindPremultipliedTarget = 2;
constexpr uint8_t textureKindLuminance = 3;
constexpr uint8_t textureKind565 = 4;
constexpr uint8_t textureKindWideTarget = 5;
constexpr uint8_t textureKindCount = 6;

// What a kind becomes on a device.
struct TextureKindFormat {
    host::D3DFORMAT format = host::D3DFMT_UNKNOWN;
    host::DWORD usage = 0;
    host::D3DPOOL pool = host::D3DPOOL_DEFAULT;
    host::UINT levels = 1;
};
// An unknown kind is an assertion failure.
TextureKindFormat textureKindFormat(uint8_t kind, bool mipmapped, bool staging, bool anisotropy,
                                    bool wideTargetsSupported);
bool isRenderTargetKind(uint8_t kind);

class DeviceTexture : public DeviceObject {
public:
    // 0 without texture.
    virtual uint32_t levelCount();
    // The level's surface, made on first request; null without texture or when it failed.
    virtual DeviceSurface* surfaceLevel(int32_t level);
    // Brings newer pixels of the staging texture into the texture before it is drawn.
    virtual void update();
    // 0 wrap, 1 clamp, 2 mirror.
    virtual void setAddressMode(uint8_t u, uint8_t v);
    virtual void addressMode(uint8_t& u, uint8_t& v);
    // 0 point, 1 linear.
    virtual void setFilter(uint8_t filter);
    virtual void filter(uint8_t& filter);
    virtual void setMipmapFiltering(bool anisotropic);
    virtual void setLodBias(float bias);

    bool isStaging() const { return pool == host::D3DPOOL_SYSTEMMEM; }

    uint8_t kind = 0;
    bool premultiplied = false;
    host::IDirect3DTexture9* texture = nullptr;
    uint8_t addressU = 0;
    uint8_t addressV = 0;
    uint8_t filterMode = 0;
    bool anisotropicMipmaps = false;
    float lodBias = 0;
    // Indexed by level, owned; null where no surface was asked for.
    std::vector<DeviceSurface*> levels;
    bool mipmapped = false;
    int32_t width = 0;
    int32_t height = 0;
    host::D3DPOOL pool = host::D3DPOOL_DEFAULT;
    DeviceTexture* staging = nullptr;
    // The staging texture holds newer pixels than the texture.
    bool dirty = false;
    // The next spare texture of the same key in the staging pool.
    DeviceTexture* next = nullptr;

protected:
    friend class RenderDevice;
    void teardown() override;
};

} // namespace zt
