/*
 * One reference is filled by the first request and emptied at shutdown; later requests would
 * refill it.
 */
#include "drawing/raster/shared_rasterizer.h"

namespace zt {

namespace {

Ref<Rasterizer> shared;

} // namespace

Rasterizer* sharedRasterizer() {
    if (!shared) shared = Rasterizer::create();
    return shared.get();
}

void stopSharedRasterizerModule() {
    shared.reset();
}

} // namespace zt
