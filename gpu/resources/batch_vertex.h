#pragma once
// BatchVertex: the one vertex record in which callers hand vertices to a vertex buffer, whatever
// the buffer's format keeps of it: position, eight texture-coordinate pairs (pair n for texture
// stage n), diffuse and specular colour and the normal, packed in that order.
#include <cstddef>
#include <cstdint>

namespace zt {

constexpr int32_t batchVertexCoordinateSets = 8;

#pragma pack(push, 1)
struct BatchVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float uv[batchVertexCoordinateSets][2] = {};
    // ARGB.
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float normal[3] = {};
};
#pragma pack(pop)

static_assert(sizeof(BatchVertex) == 96);
static_assert(offsetof(BatchVertex, uv) == 12);
static_assert(offsetof(BatchVertex, diffuse) == 76);
static_assert(offsetof(BatchVertex, specular) == 80);
static_assert(offsetof(BatchVertex, normal) == 84);

} // namespace zt
