// The scene view's accumulation (successive frames blended into a history texture) and its
// offscreen layers (content drawn into a pooled texture and put on the target later at an
// opacity).
#include "drawing/geometry/affine_basis.h"
#include "gpu/resources/device_texture.h"
#include "gpu/scene/program_scope.h"
#include "gpu/scene/scene_view.h"
#include "gpu/shaders/pixel_programs.h"

namespace zt {

namespace {

// Pushed at the origin and cleared to the backdrop; false, with nothing pushed, without a
// device texture (pushing none would pop the outer target).
bool pushBackdropTarget(SceneView* view, PooledTexture* texture) {
    DeviceTexture* device = view->isReady() ? texture->deviceTexture() : nullptr;
    if (!device) return false;
    view->context->pushRenderTarget(device, 0, 0);
    view->context->clearTarget(backdropClearColor, false);
    return true;
}

// One texture pixel per viewport pixel, texture pixel (0, 0) at the point.
AffineBasis3 unitBasisAt(Vec2 point) {
    return flatAffineBasis3(vec3FromVec2(point, 0), 1);
}

RectF wholeArea(const GpuTexture* texture) {
    return rectFFromSize(texture->contentWidth(), texture->contentHeight());
}

// The texture at its opacity with its top-left corner at the point of the target. The viewport
// stays at the origin and the quad moves: a viewport of the clip's size moved off the origin
// would reach past the target, which the device refuses.
void drawTextureAt(SceneView* view, GpuTexture* texture, Vec2 point) {
    view->setViewportAt({0, 0});
    view->context->drawOpacityQuad(texture, unitBasisAt(point), {}, wholeArea(texture));
}

} // namespace

void SceneView::beginAccumulation() {
    if (!widePool) updateTargets();
    context->viewportSpec(accumulationSavedViewport);
    accumulationCurrent = widePool->acquire(context);
    if (!pushBackdropTarget(this, accumulationCurrent.get())) PooledTexture::free(accumulationCurrent.detach());
}

void SceneView::accumulate(double a, double b) {
    if (!accumulationCurrent) return;
    Ref<PooledTexture> blended = widePool->acquire(context);
    if (!pushBackdropTarget(this, blended.get())) {
        PooledTexture::free(blended.detach());
        return;
    }
    if (!accumulationHistory) {
        // The first frame blends with the backdrop.
        accumulationHistory = widePool->acquire(context);
        if (pushBackdropTarget(this, accumulationHistory.get())) popTarget();
    }
    {
        const ProgramScope blend(this, pixelProgram::accumulation);
        setPixelConstant(0, static_cast<float>(a), static_cast<float>(b));
        // At the saved viewport's corner, as drawTextureAt places its quad.
        setViewportAt({0, 0});
        GpuTexture* const sources[2] = {accumulationHistory.get(), accumulationCurrent.get()};
        const RectF areas[2] = {wholeArea(sources[0]), wholeArea(sources[1])};
        const Color white = makeColor(255, 255, 255, 255);
        context->drawTexturedQuad(sources, 2, unitBasisAt(viewportCorner(accumulationSavedViewport)), {}, areas, white,
                                  white, white, white);
    }
    popTarget();
    PooledTexture::free(accumulationHistory.detach());
    accumulationHistory = std::move(blended);
}

void SceneView::endAccumulation() {
    if (!accumulationCurrent) return;
    popTarget();
    Ref<PooledTexture> shown;
    if (accumulationHistory) {
        PooledTexture::free(accumulationCurrent.detach());
        shown = std::move(accumulationHistory);
    } else {
        shown = std::move(accumulationCurrent);
    }
    drawTextureAt(this, shown.get(), viewportCorner(accumulationSavedViewport));
    PooledTexture::free(shown.detach());
}

Ref<PooledTexture> SceneView::beginOffscreenLayer() {
    if (!fullPool) updateTargets();
    Ref<PooledTexture> texture = fullPool->acquire(context);
    // Without a device texture (a context that is not ready, which takes no targets either)
    // nothing is pushed and there is no layer to draw.
    if (!pushClearedTarget(texture.get())) PooledTexture::free(texture.detach());
    return texture;
}

void SceneView::endOffscreenLayer() {
    popTarget();
}

void SceneView::drawLayerTexture(Ref<PooledTexture> texture, uint8_t opacity, PixelPoint at) {
    if (!texture) return;
    const uint8_t saved = texture->opacity;
    texture->opacity = opacity;
    {
        const ProgramScope premultiplied(this, pixelProgram::premultipliedTexture);
        drawTextureAt(this, texture.get(), vec2FromPoint(at.x, at.y));
    }
    texture->opacity = saved;
    PooledTexture::free(texture.detach());
}

} // namespace zt
