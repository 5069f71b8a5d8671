// Skin shapes reach the rasterizer as path text with a scale and an offset: any text, any
// transform (huge, infinite or NaN values included) and any stroke width must draw into the
// picture without a crash or a fault of ours, under both fill rules and as open and closed strokes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "drawing/geometry/path_data.h"
#include "drawing/modules.h"
#include "drawing/raster/rasterizer.h"
#include "foundation/core/modules.h"
#include "foundation/text/utf16.h"
#include "imaging/modules.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::ModuleRegistry::global().add(zt::foundationModules());
    zt::ModuleRegistry::global().add(zt::imagingModules());
    zt::ModuleRegistry::global().add(zt::drawingModules());
    zt::ModuleRegistry::global().startAll();
    return 0;
}

namespace {

// Scale x, scale y, offset x, offset y, stroke width, then a byte of flags; the text follows.
constexpr size_t headerSize = 5 * sizeof(float) + 1;
// Each curve may become up to 1024 lines: a short text keeps a run within the time limit.
constexpr size_t maxTextSize = 512;

struct Transform {
    float values[5];
};

zt::Vec2 transformPoint(void* context, zt::Rasterizer*, const zt::PathElement* element) {
    const float* v = static_cast<const Transform*>(context)->values;
    return {element->x * v[0] + v[2], element->y * v[1] + v[3]};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < headerSize || size > headerSize + maxTextSize) return 0;
    Transform transform;
    std::memcpy(transform.values, data, sizeof(transform.values));
    const uint8_t flags = data[headerSize - 1];
    zt::String text(data + headerSize, data + size);
    zt::Path path;
    zt::parsePathData(text, path, flags & 1);

    zt::Ref<zt::Rasterizer> rasterizer = zt::Rasterizer::create();
    rasterizer->setPointTransform(transformPoint, &transform);
    rasterizer->setPaintColor(flags & 2 ? 0xFF204080 : 0x80FFFFFF);
    rasterizer->createTarget(37, 29, 0xFF000000);
    rasterizer->setClipOrigin(flags >> 4 & 3, flags >> 6 & 3);
    rasterizer->fillPath(path, false);
    rasterizer->fillPath(path, true);
    rasterizer->strokePath(path, transform.values[4], false);
    rasterizer->strokePath(path, transform.values[4], true);
    rasterizer->detachTarget();
    return 0;
}
