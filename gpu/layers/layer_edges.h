#pragma once
// Copies inside one render texture, for the one-pixel border a layer repeats beyond its drawn
// area so that filtering at its edges samples drawn pixels. A device cannot copy a surface onto
// itself, so every piece goes to the pair's scratch texture and back, up to 20 pieces per pair of
// copy calls.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "gpu/gpu_constants.h"

namespace zt {

class DeviceSurface;
class GpuTexture;
class RenderTargetPair;
class WindowSwapChain;

// One copy run between a texture and the scratch texture.
class ScratchCopyBatch {
public:
    ScratchCopyBatch(WindowSwapChain* target, DeviceSurface* texture, DeviceSurface* scratch)
        : target_(target)
        , texture_(texture)
        , scratch_(scratch) {}
    // A piece of at most scratchTextureSide on each side from (x, y) to (dstX, dstY).
    void add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dstX, int32_t dstY);
    // Texture to scratch for every piece, then scratch to texture.
    void flush();
    int32_t count() const { return count_; }

private:
    WindowSwapChain* target_;
    DeviceSurface* texture_;
    DeviceSurface* scratch_;
    int32_t freeWidth_ = scratchTextureSide;
    int32_t freeHeight_ = scratchTextureSide;
    int32_t count_ = 0;
    Rect sources_[scratchCopyPieces];
    Rect scratchIn_[scratchCopyPieces];
    Rect scratchOut_[scratchCopyPieces];
    Rect destinations_[scratchCopyPieces];
};

// The region moved within the texture through the pair's scratch texture; nothing when either
// has no device surface.
void copyWithinTexture(RenderTargetPair* pair, GpuTexture* texture, int32_t srcX, int32_t srcY, int32_t width,
                       int32_t height, int32_t dstX, int32_t dstY);
// Repeats the rectangle's last column one pixel to its right and then its last row (with the
// new column) one pixel below, where the texture has room.
void extendTextureEdges(RenderTargetPair* pair, GpuTexture* texture, const Rect& rect);

} // namespace zt
