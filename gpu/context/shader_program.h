#pragma once
// ShaderProgram: shader code kept for a context, whose device shader is made whenever the context
// becomes ready and given up when the device changes.
#include <cstdint>
#include <vector>

#include "gpu/context/render_context.h"

namespace zt {

class DeviceShader;

class ShaderProgram : public RenderContextObject {
public:
    // The context must be set; the device shader is made now when the context is ready.
    static Ref<ShaderProgram> create(RenderContext* context, const std::vector<uint8_t>& code, bool vertex);

    void releaseDevice() override;
    // Makes the device shader again when it is missing or its state byte is not 0.
    void targetReady(WindowSwapChain* target) override;

    DeviceShader* deviceShader() const { return deviceShader_; }
    const std::vector<uint8_t>& code() const { return code_; }
    bool isVertexShader() const { return vertex_; }

protected:
    ShaderProgram(RenderContext* context, const std::vector<uint8_t>& code, bool vertex);
    void teardown() override;
    bool holdsDevice(const RefCountedObject* object) const override;

private:
    void makeDeviceShader(WindowSwapChain* target);

    std::vector<uint8_t> code_;
    bool vertex_ = false;
    DeviceShader* deviceShader_ = nullptr;
};

} // namespace zt
