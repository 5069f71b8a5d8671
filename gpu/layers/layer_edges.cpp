/*
 * Moves pixels inside one texture by way of a scratch texture, and uses that to repeat the last
 * drawn column and row. A region is cut into pieces no larger than the scratch side; the batch
 * packs them side by side and sends them in two copy calls, out and back. A batch must be flushed
 * after its last piece, since adding alone may leave pieces waiting.
 */
#include "gpu/layers/layer_edges.h"

#include <algorithm>

#include "foundation/core/assert.h"
#include "gpu/context/render_context.h"
#include "gpu/layers/render_target_pair.h"
#include "gpu/resources/device_texture.h"
#include "gpu/target/window_swap_chain.h"

namespace zt {

// The free area is a rectangle in the scratch's bottom-right corner, so its top-left is the side
// minus what is free. With a side of 256, a 1 x 100 piece goes to (0, 0) and leaves 255 columns; a
// following 1 x 50 piece goes to (1, 0).
void ScratchCopyBatch::add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dstX, int32_t dstY) {
    ZT_ASSERT(width > 0 && height > 0 && width <= scratchTextureSide && height <= scratchTextureSide,
              "scratch copy piece out of range");
    // After a flush the whole scratch is free, so a piece that passed the assert is sure to fit.
    if (width > freeWidth_ || height > freeHeight_) flush();
    const int32_t px = scratchTextureSide - freeWidth_;
    const int32_t py = scratchTextureSide - freeHeight_;
    // Tall pieces take a column of the free area, the others a band.
    if (height > width)
        freeWidth_ -= width;
    else
        freeHeight_ -= height;
    const auto i = static_cast<std::size_t>(count_);
    sources_[i] = {x, y, x + width, y + height};
    scratchIn_[i] = {px, py, px + width, py + height};
    scratchOut_[i] = scratchIn_[i];
    destinations_[i] = {dstX, dstY, dstX + width, dstY + height};
    // Flushing as soon as the arrays are full keeps the next index within them.
    if (++count_ == scratchCopyPieces) flush();
}

// Within one flush all sources are read before a destination is written, so a piece does not see
// pixels that another piece of the same batch puts down.
void ScratchCopyBatch::flush() {
    if (count_ > 0) {
        target_->stretchRect(texture_, scratch_, sources_, scratchIn_, count_);
        target_->stretchRect(scratch_, texture_, scratchOut_, destinations_, count_);
    }
    freeWidth_ = scratchTextureSide;
    freeHeight_ = scratchTextureSide;
    count_ = 0;
}

namespace {

DeviceSurface* levelZero(GpuTexture* texture) {
    DeviceTexture* device = texture ? texture->deviceTexture() : nullptr;
    return device ? device->surfaceLevel(0) : nullptr;
}

} // namespace

void copyWithinTexture(RenderTargetPair* pair, GpuTexture* texture, int32_t srcX, int32_t srcY, int32_t width,
                       int32_t height, int32_t dstX, int32_t dstY) {
    ZT_ASSERT(pair, "copy within a texture without layer");
    DeviceSurface* scratch = levelZero(pair->scratch());
    DeviceSurface* surface = levelZero(texture);
    WindowSwapChain* target = pair->context()->target();
    if (!scratch || !surface || !target) return;
    ScratchCopyBatch batch(target, surface, scratch);
    // The last tile of a row or column takes what is left: with a side of 256, a height of 600
    // gives 256, 256 and 88. A zero or negative size adds no piece.
    for (int32_t y = 0; y < height; y += scratchTextureSide) {
        const int32_t h = std::min(scratchTextureSide, height - y);
        for (int32_t x = 0; x < width; x += scratchTextureSide) {
            const int32_t w = std::min(scratchTextureSide, width - x);
            batch.add(srcX + x, srcY + y, w, h, dstX + x, dstY + y);
        }
    }
    batch.flush();
}

void extendTextureEdges(RenderTargetPair* pair, GpuTexture* texture, const Rect& rect) {
    // Nothing was drawn: there is no column or row to repeat.
    if (rect.isEmpty()) return;
    int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    // The rectangle is in texture pixels. For 0, 0, 100, 50 in a 128 x 64 texture, column 99 is
    // copied to column 100 and w becomes 101; row 49 is then copied to row 50 over 101 pixels,
    // which fills the corner too. The column must therefore be finished first.
    if (texture->textureWidth() > rect.right) {
        copyWithinTexture(pair, texture, rect.right - 1, rect.top, 1, h, rect.right, rect.top);
        w += 1;
    }
    if (texture->textureHeight() > rect.bottom)
        copyWithinTexture(pair, texture, rect.left, rect.bottom - 1, w, 1, rect.left, rect.bottom);
}

} // namespace zt
