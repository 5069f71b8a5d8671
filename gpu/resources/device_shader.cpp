/*
 * Holds Direct3D shaders for a render device and, at teardown, leaves the device's shader list
 * before releasing them.
 */
#include "gpu/resources/device_shader.h"

#include <utility>

#include "gpu/device/device_manager.h"
#include "gpu/target/render_device.h"

namespace zt {

ShaderCompileHook shaderCompileHook = nullptr;

DeviceShader::DeviceShader(RenderDevice* device, host::IDirect3DPixelShader9* pixel,
                           host::IDirect3DVertexShader9* vertex)
    : pixelShader(pixel)
    , vertexShader(vertex) {
    renderDevice_ = device;
}

void DeviceShader::teardown() {
    {
        // The device's list changes only under the lock here; the block ends before the Direct3D
        // releases, which therefore run without it.
        GlobalMutexGuard guard(deviceResourceMutex);
        if (renderDevice_) std::erase(renderDevice_->shaders, this);
        renderDevice_ = nullptr;
    }
    if (pixelShader) pixelShader->Release();
    pixelShader = nullptr;
    if (vertexShader) vertexShader->Release();
    vertexShader = nullptr;
    RefCountedObject::teardown();
}

} // namespace zt
