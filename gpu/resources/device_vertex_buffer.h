#pragma once
// DeviceVertexBuffer: a vertex buffer in video memory in the flexible vertex format its
// components ask for, the range of it the next draw uses, and where each part of a vertex lies.
#include <cstdint>

#include "gpu/resources/batch_vertex.h"
#include "gpu/resources/device_object.h"
#include "host/d3d9/interfaces.h"

namespace zt {

// Component bits of createVertexBuffer.
constexpr uint32_t vertexComponentDiffuse = 1;
constexpr uint32_t vertexComponentNormal = 2;
constexpr uint32_t vertexComponentSpecular = 4;

// Primitive types of a draw range.
constexpr uint8_t primitivePointList = 0;
constexpr uint8_t primitiveLineList = 1;
constexpr uint8_t primitiveLineStrip = 2;
constexpr uint8_t primitiveTriangleList = 3;
constexpr uint8_t primitiveTriangleStrip = 4;
constexpr uint8_t primitiveTriangleFan = 5;

// The layout of a vertex in the format the components and coordinate sets give. Offsets of the
// parts the format lacks stay 0; coordinate-set counts outside 1..8 add no coordinates.
struct VertexLayout {
    uint32_t fvf = 0;
    int32_t stride = 0;
    int32_t diffuseOffset = 0;
    int32_t specularOffset = 0;
    int32_t normalOffset = 0;
    int32_t texCoordOffset = 0;
    int32_t texCoordSets = 0;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    bool hasNormal = false;
};
VertexLayout vertexLayout(uint32_t components, int32_t texCoordSets);

class DeviceVertexBuffer : public DeviceObject {
public:
    DeviceVertexBuffer(RenderDevice* device, host::IDirect3DVertexBuffer9* buffer, const VertexLayout& layout);

    // Takes no lock: for the thread that paints.
    void setDrawRange(int32_t first, int32_t count, uint8_t type);
    // Writes count source vertices from firstSource on at the buffer's vertex first, only the
    // parts the format has. A failed lock leaves the old contents.
    bool upload(int32_t first, const BatchVertex* vertices, int32_t firstSource, int32_t count);

    // Counted.
    host::IDirect3DVertexBuffer9* buffer = nullptr;
    uint8_t primitiveType = primitiveTriangleList;
    int32_t firstVertex = 0;
    int32_t primitiveCount = 0;
    VertexLayout layout;

protected:
    void teardown() override;
};

} // namespace zt
