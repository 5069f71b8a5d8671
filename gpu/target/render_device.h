#pragma once
// RenderDevice: one per window drawn on the GPU, kept in the window's attached objects and
// reused by every later target of that window. It holds the window's Direct3D device, knows every
// target and device object made on it, and keeps the staging pool of spare system-memory
// textures, one chain per texture key. When the device is lost it is freed, which hands all of
// them to their release handlers.
#include <cstdint>
#include <vector>

#include "foundation/threads/sync.h"
#include "gpu/device/device_result.h"
#include "host/d3d9/interfaces.h"

namespace zt {

class DeviceObject;
class DeviceSurface;
class DeviceTexture;
class DeviceVolumeTexture;
class GraphicsDevice;
class RenderTargetSurface;
class ViewportSubject;
class WindowSwapChain;

class RenderDevice : public RefCountedObject {
public:
    // Joins the window's attached objects, which take over the new reference.
    RenderDevice(GraphicsDevice* graphicsDevice, ViewportSubject* window);
    // The window's render device, or null.
    static RenderDevice* of(ViewportSubject* window);

    // Null without device or when Direct3D refused; resultClass (when given) gets the class of
    // the creation.
    DeviceTexture* createTexture(uint8_t kind, int32_t width, int32_t height, bool mipmapped, bool staging,
                                 DeviceResultClass* resultClass = nullptr);
    DeviceVolumeTexture* createVolumeTexture(int32_t width, int32_t height, int32_t depth, bool staging);
    // A spare system-memory texture of that key, or a new one (null when that fails).
    DeviceTexture* acquireStagingTexture(uint8_t kind, int32_t width, int32_t height, bool mipmapped);
    // Puts the texture back on its key's chain and clears the caller's reference.
    void releaseStagingTexture(DeviceTexture*& texture);
    // A new system-memory surface with the render target's pixels.
    bool readBackSurface(RenderTargetSurface* source, DeviceSurface*& copy);
    // Hands the device to its release (on the main thread) and puts the full-screen window back
    // at its memo's rectangle.
    void restoreFullScreenWindow();

    // Spare textures on the key's chain; for tests.
    int32_t spareStagingTextures(int32_t keyNumber);

    ViewportSubject* window = nullptr;
    GraphicsDevice* graphicsDevice = nullptr;
    bool anisotropicFiltering = false;
    // Counted.
    host::IDirect3DDevice9Ex* device = nullptr;
    // None of the lists owns its objects.
    std::vector<WindowSwapChain*> targets;
    std::vector<DeviceObject*> textures;
    std::vector<DeviceObject*> vertexBuffers;
    std::vector<DeviceObject*> shaders;

protected:
    void teardown() override;

private:
    // Chain heads by key number, under the pool lock.
    std::vector<DeviceTexture*> stagingPool_;
    CriticalSection* poolLock_ = nullptr;
};

} // namespace zt
