/*
 * Stores a private copy of a shader's code, tagged as vertex or pixel, for both shader classes.
 */
#include "host/d3d9/front/shader.h"

namespace host::d3d9 {

Shader::Shader(std::shared_ptr<Device> device, const void* code, UINT size, bool vertex)
    : Child(std::move(device)) {
    // The store has its own serial, distinct from the shader object's.
    store_.serial = nextSerial();
    store_.vertex = vertex;
    const auto* bytes = static_cast<const uint8_t*>(code);
    // Size is in bytes; the caller's buffer is not needed after this copy.
    store_.bytes.assign(bytes, bytes + size);
}

std::string Shader::describe() const {
    return (store_.vertex ? "vertex shader " : "pixel shader ") + std::to_string(serial()) + " " +
           std::to_string(store_.bytes.size()) + " bytes count " + std::to_string(count());
}

} // namespace host::d3d9
