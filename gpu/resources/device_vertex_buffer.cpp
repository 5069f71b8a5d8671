/*
 * Works out how a vertex is packed for a flexible vertex format and copies batch vertices into a
 * Direct3D buffer packed that way. vertexLayout fixes offsets and stride, the constructor keeps
 * them beside the buffer, and upload places each part of a vertex through them, so buffer and
 * layout must come from the same format. teardown takes the object off its device's list before
 * the buffer is released.
 */
#include "gpu/resources/device_vertex_buffer.h"

#include <cstring>
#include <utility>

#include "foundation/core/assert.h"
#include "gpu/device/device_manager.h"
#include "gpu/target/render_device.h"

namespace zt {

// Parts are appended in the order Direct3D reads them: position, normal, diffuse, specular,
// coordinates. Each offset is the stride so far: normal, diffuse and one coordinate set lie at 12,
// 24 and 28, with stride 36.
VertexLayout vertexLayout(uint32_t components, int32_t texCoordSets) {
    VertexLayout layout;
    layout.fvf = host::D3DFVF_XYZ;
    layout.stride = 12;
    if (components & vertexComponentNormal) {
        layout.fvf |= host::D3DFVF_NORMAL;
        layout.hasNormal = true;
        layout.normalOffset = layout.stride;
        layout.stride += 12;
    }
    if (components & vertexComponentDiffuse) {
        layout.fvf |= host::D3DFVF_DIFFUSE;
        layout.hasDiffuse = true;
        layout.diffuseOffset = layout.stride;
        layout.stride += 4;
    }
    if (components & vertexComponentSpecular) {
        layout.fvf |= host::D3DFVF_SPECULAR;
        layout.hasSpecular = true;
        layout.specularOffset = layout.stride;
        layout.stride += 4;
    }
    if (texCoordSets >= 1 && texCoordSets <= batchVertexCoordinateSets) {
        // The set count is a number within the format's bits, not a flag per set: three sets are
        // three times D3DFVF_TEX1.
        layout.fvf |= static_cast<uint32_t>(texCoordSets) * host::D3DFVF_TEX1;
        layout.texCoordSets = texCoordSets;
        layout.texCoordOffset = layout.stride;
        layout.stride += 8 * texCoordSets;
    }
    return layout;
}

DeviceVertexBuffer::DeviceVertexBuffer(RenderDevice* device, host::IDirect3DVertexBuffer9* made,
                                       const VertexLayout& format)
    : buffer(made)
    , layout(format) {
    renderDevice_ = device;
}

void DeviceVertexBuffer::teardown() {
    {
        // The guard covers only the device's list; the buffer is released after the lock is let
        // go.
        GlobalMutexGuard guard(deviceResourceMutex);
        if (renderDevice_) std::erase(renderDevice_->vertexBuffers, this);
        renderDevice_ = nullptr;
    }
    if (buffer) buffer->Release();
    buffer = nullptr;
    RefCountedObject::teardown();
}

void DeviceVertexBuffer::setDrawRange(int32_t first, int32_t count, uint8_t type) {
    firstVertex = first;
    primitiveCount = count;
    primitiveType = type;
}

bool DeviceVertexBuffer::upload(int32_t first, const BatchVertex* vertices, int32_t firstSource, int32_t count) {
    if (!buffer || first < 0 || firstSource < 0 || count < 0) return false;
    // A Lock of size 0 at offset 0 would take the whole buffer, so an empty upload ends here.
    if (count == 0) return true;
    const auto stride = static_cast<host::UINT>(layout.stride);
    void* data = nullptr;
    if (!classify(
            buffer->Lock(static_cast<host::UINT>(first) * stride, static_cast<host::UINT>(count) * stride, &data, 0)))
        return false;
    ZT_ASSERT(data, "vertex buffer locked without memory");
    auto* out = static_cast<uint8_t*>(data);
    for (int32_t i = 0; i < count; ++i, out += stride) {
        const BatchVertex& v = vertices[firstSource + i];
        std::memcpy(out, &v.x, 12);
        if (layout.hasDiffuse) std::memcpy(out + layout.diffuseOffset, &v.diffuse, 4);
        if (layout.hasSpecular) std::memcpy(out + layout.specularOffset, &v.specular, 4);
        if (layout.hasNormal) std::memcpy(out + layout.normalOffset, v.normal, 12);
        if (layout.texCoordSets > 0)
            std::memcpy(out + layout.texCoordOffset, v.uv, 8 * static_cast<std::size_t>(layout.texCoordSets));
    }
    return classify(buffer->Unlock());
}

} // namespace zt
