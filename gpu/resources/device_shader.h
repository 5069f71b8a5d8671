#pragma once
// DeviceShader: a pixel or vertex shader made on a window's render device. Its state byte tells
// the render context, on the first frame after a new target, that the shader must be made again.
#include <cstdint>
#include <vector>

#include "gpu/resources/device_object.h"
#include "host/d3d9/interfaces.h"

namespace zt {

// Turns shader source into the code bytes that Direct3D takes; answers whether it could. Null
// unless the shader cache installs one; without it the code is taken as it is.
using ShaderCompileHook = bool (*)(std::vector<uint8_t>& code, const std::vector<uint8_t>& source, bool vertex,
                                   int32_t extra);
extern ShaderCompileHook shaderCompileHook;

class DeviceShader : public DeviceObject {
public:
    // Takes over the reference to the shader it is given.
    DeviceShader(RenderDevice* device, host::IDirect3DPixelShader9* pixel, host::IDirect3DVertexShader9* vertex);

    // 1 when made.
    uint8_t state = 1;
    // Counted; one of them set.
    host::IDirect3DPixelShader9* pixelShader = nullptr;
    host::IDirect3DVertexShader9* vertexShader = nullptr;

protected:
    void teardown() override;
};

} // namespace zt
