/*
 * Keeps shader code and turns it into a device shader through the window target, at construction
 * when the context is already ready and later from targetReady. Each make goes through
 * makeDeviceShader, which first gives up the shader held before.
 */
#include "gpu/context/shader_program.h"

#include <utility>

#include "foundation/core/assert.h"
#include "gpu/resources/device_shader.h"
#include "gpu/target/window_swap_chain.h"

namespace zt {

ShaderProgram::ShaderProgram(RenderContext* owner, const std::vector<uint8_t>& code, bool vertex)
    : RenderContextObject(owner)
    , code_(code)
    , vertex_(vertex) {
    ZT_ASSERT(owner, "shader program without context");
    if (owner->isReady()) makeDeviceShader(owner->target());
}

Ref<ShaderProgram> ShaderProgram::create(RenderContext* owner, const std::vector<uint8_t>& code, bool vertex) {
    ZT_ASSERT(owner, "shader program without context");
    return Ref<ShaderProgram>::adopt(new ShaderProgram(owner, code, vertex));
}

void ShaderProgram::teardown() {
    releaseDevice();
    RenderContextObject::teardown();
}

bool ShaderProgram::holdsDevice(const RefCountedObject* object) const {
    return object && object == deviceShader_;
}

void ShaderProgram::releaseDevice() {
    // The member is cleared before the free, so a release handler running meanwhile would no
    // longer find this shader held here.
    RefCountedObject::free(std::exchange(deviceShader_, nullptr));
}

void ShaderProgram::makeDeviceShader(WindowSwapChain* target) {
    releaseDevice();
    if (!target) return;
    deviceShader_ = target->createShader(code_, vertex_, 0);
    // A null result leaves the member null, so the next targetReady tries again.
    if (deviceShader_) deviceShader_->releaseHandler = deviceReleaseHandler();
}

void ShaderProgram::targetReady(WindowSwapChain* target) {
    if (!deviceShader_ || deviceShader_->state != 0) makeDeviceShader(target);
}

} // namespace zt
