/*
 * Looks after a Direct3D texture, its surface levels and the staging texture through which its
 * pixels are written. Locking a level attaches a staging texture and unlocking sets dirty; update
 * then copies the pixels up, hands the staging texture back and clears the mark, so it has to run
 * before the texture is drawn. The kind decides format, usage and memory pool. Both teardown and
 * update hold the device resource mutex while they work with the render device.
 */
#include "gpu/resources/device_texture.h"

#include <string>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "gpu/device/device_manager.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_surface.h"
#include "gpu/target/render_device.h"

namespace zt {

bool isRenderTargetKind(uint8_t kind) {
    return kind == textureKindTarget || kind == textureKindPremultipliedTarget || kind == textureKindWideTarget;
}

TextureKindFormat textureKindFormat(uint8_t kind, bool mipmapped, bool staging, bool anisotropy,
                                    bool wideTargetsSupported) {
    TextureKindFormat made;
    switch (kind) {
    case textureKindPlain:
    case textureKindPremultipliedTarget:
        made.format = host::D3DFMT_A8R8G8B8;
        break;
    case textureKindTarget:
        made.format = host::D3DFMT_X8R8G8B8;
        break;
    case textureKindLuminance:
        made.format = host::D3DFMT_L8;
        break;
    case textureKind565:
        made.format = host::D3DFMT_R5G6B5;
        break;
    case textureKindWideTarget:
        // Without support for wide targets the kind falls back to 8 bits a channel, so the kind
        // alone does not tell the format.
        made.format = wideTargetsSupported ? host::D3DFMT_A16B16G16R16 : host::D3DFMT_A8R8G8B8;
        break;
    default:
        ZT_ASSERT(false, "unknown texture kind " + std::to_string(kind));
    }
    if (isRenderTargetKind(kind)) {
        made.usage = host::D3DUSAGE_RENDERTARGET;
        made.pool = host::D3DPOOL_DEFAULT;
        made.levels = 1;
    } else {
        // Zero levels asks Direct3D for the whole chain down to 1 by 1: a 256 by 256 texture gets
        // nine levels.
        made.usage = 0;
        // A full chain only where it can be filtered well.
        made.levels = mipmapped && anisotropy ? 0 : 1;
        made.pool = host::D3DPOOL_DEFAULT;
    }
    // Has to come after the branches, since it replaces the pool they chose: UpdateTexture copies
    // from system memory into the default pool.
    if (staging) made.pool = host::D3DPOOL_SYSTEMMEM;
    return made;
}

void DeviceTexture::teardown() {
    {
        GlobalMutexGuard guard(deviceResourceMutex);
        if (renderDevice_) {
            std::erase(renderDevice_->textures, this);
            renderDevice_->releaseStagingTexture(staging);
        }
    }
    // The list holds plain pointers that this texture owns, so they are freed here by hand.
    for (DeviceSurface* level : levels) RefCountedObject::free(level);
    levels.clear();
    if (texture) texture->Release();
    texture = nullptr;
    RefCountedObject::teardown();
}

uint32_t DeviceTexture::levelCount() {
    return texture ? texture->GetLevelCount() : 0;
}

DeviceSurface* DeviceTexture::surfaceLevel(int32_t level) {
    if (!texture || level < 0) return nullptr;
    const auto at = static_cast<std::size_t>(level);
    if (at < levels.size() && levels[at]) return levels[at];
    host::IDirect3DSurface9* surface = nullptr;
    if (!classify(texture->GetSurfaceLevel(static_cast<host::UINT>(level), &surface))) {
        if (surface) surface->Release();
        return nullptr;
    }
    // Levels of a target need the class whose copyToImage reads back through a system-memory copy.
    DeviceSurface* made = isRenderTargetKind(kind) ? new RenderTargetSurface(renderDevice_, this, level, surface)
                                                   : new DeviceSurface(renderDevice_, this, level, surface);
    // Levels may be asked for in any order: level 3 first grows the list to four slots, and the
    // three null ones are filled when wanted.
    if (at >= levels.size()) levels.resize(at + 1, nullptr);
    levels[at] = made;
    return made;
}

void DeviceTexture::update() {
    GlobalMutexGuard guard(deviceResourceMutex);
    if (!renderDevice_ || !renderDevice_->device || !texture) return;
    if (isStaging()) {
        texture->PreLoad();
        return;
    }
    if (!dirty) return;
    ZT_ASSERT(staging, "dirty texture without staging texture");
    ZT_ASSERT(staging->texture && texture, "dirty texture without Direct3D textures");
    // A failed copy is logged, and the steps below still run: the staging texture goes back and
    // the mark is cleared, so the next update does not repeat the copy.
    if (!classify(renderDevice_->device->UpdateTexture(staging->texture, texture)))
        currentLogger()->logInts(textureUpdateFailedLog, {kind, width, height}, u"");
    renderDevice_->releaseStagingTexture(staging);
    dirty = false;
    texture->PreLoad();
}

// This setter and those below only store their values and make no Direct3D call.
void DeviceTexture::setAddressMode(uint8_t u, uint8_t v) {
    addressU = u;
    addressV = v;
}

void DeviceTexture::addressMode(uint8_t& u, uint8_t& v) {
    u = addressU;
    v = addressV;
}

void DeviceTexture::setFilter(uint8_t value) {
    filterMode = value;
}

void DeviceTexture::filter(uint8_t& value) {
    value = filterMode;
}

void DeviceTexture::setMipmapFiltering(bool anisotropic) {
    anisotropicMipmaps = anisotropic;
}

void DeviceTexture::setLodBias(float bias) {
    lodBias = bias;
}

} // namespace zt
