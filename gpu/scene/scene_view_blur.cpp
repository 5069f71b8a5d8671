// The scene view's blur: the item drawn sharp into a full-size texture, copied at half size,
// then either mixed with the sharp copy (small radii) or blurred by separable pass pairs at
// growing steps, the last of them drawn back onto the outer target at full size. Only the
// dirty rectangle, grown by the kernel's reach, is copied and blurred.
#include <algorithm>
#include <cmath>

#include "drawing/geometry/affine_basis.h"
#include "gpu/scene/scene_view.h"
#include "gpu/shaders/pixel_programs.h"

namespace zt {

namespace {

constexpr Color opaqueWhite = makeColor(255, 255, 255, 255);

// White at all four corners leaves the textures' own colours as they are. The texture count comes
// from textures alone, so rects must hold one source rectangle for each.
void drawQuad(RenderContext* context, std::span<GpuTexture* const> textures, const AffineBasis3& basis, Vec2 eyeOffset,
              std::span<const RectF> rects) {
    context->drawTexturedQuad(textures, static_cast<int32_t>(textures.size()), basis, eyeOffset, rects, opaqueWhite,
                              opaqueWhite, opaqueWhite, opaqueWhite);
}

} // namespace

// r is in half-size pixels. A log2 scale fits steps that double: at three times blurPassRadius v
// is about 1.58, giving two full pairs, a last step of 4 and a last weight of 0.58, as long as the
// cap is not lower.
BlurPlan planBlur(double r) {
    BlurPlan plan;
    if (r < 1 && r >= blurThreshold) {
        plan.mix = true;
        plan.mixFactor = (r - blurThreshold) / blurMixScale;
        return plan;
    }
    if (r > blurPassRadius) {
        const double v = std::min(std::log2(r / blurPassRadius), static_cast<double>(blurMaxPassPairs));
        int32_t n = static_cast<int32_t>(std::trunc(v));
        // The fraction weights the last pair and costs one more full pair. A whole v adds none and
        // runs the last pair at full weight instead: v = 1 gives one full pair, then step 2 at
        // weight 1.
        double w = v - n;
        if (w > 0)
            ++n;
        else
            w += 1;
        plan.passPairs = n;
        plan.lastWeight = w;
    } else {
        plan.passPairs = 0;
        // Up to 1 the weight is 0, which makes the last pair a plain copy; above 1 it grows
        // linearly with r.
        plan.lastWeight = r <= 1 ? 0 : (r - 1) / blurWeightScale;
    }
    plan.lastStep = 1 << plan.passPairs;
    return plan;
}

// Centred, so that the kernel has equal room on both sides. A 300 x 200 dirty rectangle in a 500 x
// 400 texture takes 150 x 100 and starts at (175, 150).
PixelPoint SceneView::halfDirtyCorner(const GpuTexture* texture) const {
    return {static_cast<int32_t>(std::trunc((texture->contentWidth() - dirty.width() * 0.5) * 0.5)),
            static_cast<int32_t>(std::trunc((texture->contentHeight() - dirty.height() * 0.5) * 0.5))};
}

// The dirty rectangle must be reset and effectBusy set before this runs: drawing the item into the
// sharp texture is what fills dirty, and every later step reads it.
void SceneView::drawBlurred(SceneItem* item, double radius) {
    context->viewportSpec(blurSavedViewport);
    Ref<PooledTexture> sharp = fullPool->acquire(context);
    Ref<PooledTexture> half = halfPool->acquire(context);
    Ref<PooledTexture> other = halfPool->acquire(context);
    // Without offscreen textures the item is drawn as it is.
    if (!(pushClearedTarget(sharp.get()))) {
        drawItemPlain(item);
    } else {
        drawItem(item, placementAtOrigin(blurSavedViewport));
        popTarget();
        // Nothing drawn leaves nothing to blur.
        if (!dirty.isEmpty() && pushClearedTarget(half.get())) {
            setTextureViewport(half.get());
            const PixelPoint p = halfDirtyCorner(half.get());
            GpuTexture* const source[] = {sharp.get()};
            const RectF region = rectFFromRect(dirty);
            // The corner of dirty lands on p and distances from it halve: with dirty.left 100 and
            // p.x 175, column 140 goes to column 195.
            drawQuad(context, source, flatAffineBasis3(vec3FromVec2(vec2FromPoint(p.x, p.y), 0), 0.5f),
                     vec2FromPoint(dirty.left, dirty.top), {&region, 1});
            popTarget();
            const BlurPlan plan = planBlur(radius * 0.5);
            if (plan.mix) {
                // The half-size copy left the viewport on its texture, so it has to return to the
                // item's place before drawing on the outer target.
                setViewportAt(viewportCorner(blurSavedViewport));
                blurMix(sharp.get(), half.get(), plan.mixFactor);
            } else {
                // Each pair ends in half again, so the next pair and the last one can read from
                // there. With two pairs the steps are 1, 2 and then 4.
                for (int32_t i = 0; i < plan.passPairs; ++i) {
                    blurPass(half.get(), other.get(), 1 << i, false, 1);
                    blurPass(other.get(), half.get(), 1 << i, true, 1);
                }
                blurPass(half.get(), other.get(), plan.lastStep, false, plan.lastWeight);
                blurPass(other.get(), nullptr, plan.lastStep, true, plan.lastWeight);
            }
        }
    }
    // Reached on every path, so the caller's viewport and the three pool textures are given back
    // even when no target could be pushed.
    restoreViewport(blurSavedViewport);
    PooledTexture::free(other.detach());
    PooledTexture::free(half.detach());
    PooledTexture::free(sharp.detach());
}

// One direction of the blur. The caller alternates two textures because a pass reads one while
// drawing into the other.
void SceneView::blurPass(PooledTexture* source, PooledTexture* destination, int32_t step, bool vertical,
                         double weight) {
    float scale = 1;
    if (destination) {
        if (!pushClearedTarget(destination)) return;
        setTextureViewport(destination);
    } else {
        setViewportAt(viewportCorner(blurSavedViewport));
        scale = 2;
    }
    pushShader(program(vertical ? pixelProgram::blurVertical : pixelProgram::blurHorizontal));
    const double side = vertical ? source->contentHeight() : source->contentWidth();
    // The step in pixels becomes a fraction of the source's side: step 4 across 500 pixels is
    // 0.008.
    setPixelConstant(1, static_cast<float>(step / side));
    const double w = weight;
    // The weight fades between no change and the full kernel: 0 gives (0, 0, 0, 1), and 1 gives
    // the four kernel values unchanged.
    setPixelConstant(0, static_cast<float>(w * blurKernel[0]), static_cast<float>(w * blurKernel[1]),
                     static_cast<float>(w * blurKernel[2]), static_cast<float>(1 - w + w * blurKernel[3]));
    const PixelPoint p = halfDirtyCorner(source);
    // The region grows on all sides by what this step can reach, then is cut to the texture.
    // Rounding the half sizes up keeps the last column of an odd width: 301 gives 151.
    const int32_t reach = blurPassReach * step;
    const int32_t halfWidth = static_cast<int32_t>(std::ceil(dirty.width() * 0.5));
    const int32_t halfHeight = static_cast<int32_t>(std::ceil(dirty.height() * 0.5));
    const RectF region =
        makeRectF(static_cast<float>(std::max(0, p.x - reach)), static_cast<float>(std::max(0, p.y - reach)),
                  static_cast<float>(std::min(source->contentWidth(), p.x + halfWidth + reach)),
                  static_cast<float>(std::min(source->contentHeight(), p.y + halfHeight + reach)));
    GpuTexture* const one[] = {source};
    // Between textures the region keeps its place, so the next pass finds it at the same corner.
    // On the outer target p lands on the corner of dirty and everything doubles, the margin
    // included.
    if (destination)
        drawQuad(context, one, flatAffineBasis3({}, 1), {}, {&region, 1});
    else
        drawQuad(context, one, flatAffineBasis3(vec3FromVec2(vec2FromPoint(dirty.left, dirty.top), 0), scale),
                 vec2FromPoint(p.x, p.y), {&region, 1});
    pushShader(nullptr);
    if (destination) popTarget();
}

// Draws on the current target, with the viewport already set by the caller. Both rectangles cover
// the same part of the picture, the second at half size: 300 x 200 sharp pixels pair with 150 x
// 100 blurred ones.
void SceneView::blurMix(PooledTexture* sharp, PooledTexture* blurred, double t) {
    pushShader(program(pixelProgram::blurMix));
    setPixelConstant(0, static_cast<float>(t));
    const PixelPoint p = halfDirtyCorner(blurred);
    const RectF rects[2] = {rectFFromRect(dirty), makeRectFSized(static_cast<float>(p.x), static_cast<float>(p.y),
                                                                 static_cast<float>(dirty.width() * 0.5),
                                                                 static_cast<float>(dirty.height() * 0.5))};
    GpuTexture* const both[] = {sharp, blurred};
    drawQuad(context, both, flatAffineBasis3({}, 1), {}, rects);
    pushShader(nullptr);
}

} // namespace zt
