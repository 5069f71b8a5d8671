/*
 * Draws scene items through a render context, giving the outermost draw a frame of its own and
 * applying an item's blur or opacity-layer effect. drawItem sets the viewport, drawItemWithEffects
 * chooses between plain and effect, and both ways reach the item through drawInFrame. frameDepth
 * and effectBusy carry the nesting between these calls, while layerSavedViewport and opacityLayer
 * hold the one layer that can be open. Pushed targets and shaders form stacks, so each push needs
 * its pop. The free functions at the end compute placements, fitted sizes and faded colours.
 */
#include "gpu/scene/scene_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "drawing/geometry/affine_basis.h"
#include "foundation/core/assert.h"
#include "gpu/device/graphics_device.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/shaders/pixel_programs.h"
#include "gpu/target/window_swap_chain.h"
#include "gpu/video/video_frame_surface.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

SceneView::SceneView(RenderContext* owner)
    : lock(Ref<CriticalSection>::adopt(new CriticalSection))
    , context(owner)
    , programs(owner) {
    tileViews = TileViewCache::create(owner);
}

Ref<SceneView> SceneView::create(RenderContext* context) {
    ZT_ASSERT(context, "scene view without context");
    return Ref<SceneView>::adopt(new SceneView(context));
}

void SceneView::teardown() {
    // Detaching makes a surface forget its callback, so the list is walked from a copy.
    const std::vector<VideoFrameSurface*> listed = std::exchange(surfaces, {});
    for (VideoFrameSurface* surface : listed) surface->detach();
    programs.release();
    // The pair was created with a bare pointer to fullPool, so it goes before the pool.
    targetPair.reset();
    fullPool.reset();
    halfPool.reset();
    widePool.reset();
    softEdgeTexture.reset();
    tileViews.reset();
    RefCountedObject::teardown();
}

void SceneView::createShaderPrograms() {
    {
        // The lock covers the making of the programs only and is let go before the targets are
        // updated.
        const CriticalSectionGuard guard(*lock);
        programs.createShaderPrograms();
    }
    updateTargets();
}

// Can run again at each frame: pools and target pair are made once, then only resized. A viewport
// from (0, 0) to (800, 600) puts the eye at (400, 300, -600), and the half pool gets 400 by 300.
void SceneView::updateTargets() {
    ViewportSpec spec;
    context->viewportSpec(spec);
    const int32_t w = spec.viewport.width();
    const int32_t h = spec.viewport.height();
    // clip has the viewport's size but starts at the origin; setViewportAt relies on that when it
    // shifts it.
    clip = {0, 0, w, h};
    eye = {static_cast<float>(spec.viewport.left + spec.viewport.right) / 2,
           static_cast<float>(spec.viewport.top + spec.viewport.bottom) / 2, static_cast<float>(-h)};
    if (!fullPool) fullPool = TexturePool::create(true, false);
    if (!widePool) widePool = TexturePool::create(true, true);
    if (!halfPool) halfPool = TexturePool::create(true, false);
    fullPool->setSize(w, h);
    widePool->setSize(w, h);
    halfPool->setSize(w / 2, h / 2);
    if (!targetPair) targetPair = RenderTargetPair::create(context, fullPool.get());
    if (!sameRectOrBothEmpty(targetPair->rect(), clip)) targetPair->setRect(clip);
    targetPair->setClip(roundedSceneRect());
}

void SceneView::beginFrame() {
    updateTargets();
    context->beginFrame();
}

bool SceneView::endFrame() {
    return context->endFrame(mode == 0);
}

bool SceneView::isReady() const {
    return context && context->isReady();
}

bool SceneView::pixelShadersSupported() const {
    GraphicsDevice* device = graphicsDevice();
    return device && device->supportsPixelShaders(device->adapterForRect(context->targetRectangle()));
}

bool SceneView::pushShader(ShaderProgram* program) {
    return programs.pushShader(program);
}

// The context's viewport is read first and put back afterwards, so drawItem can be called from
// within another item's drawing.
bool SceneView::drawItem(SceneItem* item, const ViewportSpec& placement) {
    ViewportSpec saved;
    context->viewportSpec(saved);
    currentViewport = placement;
    context->setViewport(placement);
    eye = {placement.sceneSizeX * 0.5f, placement.sceneSizeY * 0.5f, -placement.sceneSizeY};
    const bool result = drawItemWithEffects(item);
    restoreViewport(saved);
    return result;
}

bool SceneView::drawItemWithEffects(SceneItem* item) {
    // drawEffect comes back here through drawItem for the same item; without this check it would
    // start the effect again without end. Items drawn inside an effect are therefore drawn plain.
    if (effectBusy) return drawItemPlain(item);
    const float v = item->effectValue();
    // NaN and values from 0 up to the threshold mean no effect. Larger values blur, and negative
    // ones go through the opacity layer.
    if (std::isnan(v) || (v >= 0 && v < blurThreshold)) return drawItemPlain(item);
    // A frame begun inside the effect would send the target back to the window's back buffer
    // and present before the effect is drawn: an outermost effect runs inside a frame of its own.
    if (frameDepth == 0) return drawInFrame(item, [&] { return drawEffect(item, v); });
    return drawEffect(item, v);
}

bool SceneView::drawEffect(SceneItem* item, float v) {
    effectBusy = 1;
    bool result = true;
    if (v > 0) {
        resetDirtyRect();
        drawBlurred(item, v / blurRadiusUnit * viewportScale());
    } else if (beginOpacityLayer()) {
        // The layer's texture starts at its own corner, so the item is drawn with its viewport
        // moved to the origin; endOpacityLayer puts the result back in place.
        result = drawItem(item, placementAtOrigin(layerSavedViewport));
        // The sign only selects the layer, so it is removed: -3 at a viewport scale of 2 passes 6.
        endOpacityLayer(-v * viewportScale());
    } else {
        // Without a layer texture the item is still drawn, only without its effect.
        result = drawItemPlain(item);
    }
    effectBusy = 0;
    return result;
}

bool SceneView::drawItemPlain(SceneItem* item) {
    return drawInFrame(item, [&] {
        item->draw(this);
        return true;
    });
}

// Only the outermost call begins and ends a frame, and it returns endFrame's result instead of
// draw's. Nested calls return draw's result, or false when the context is not ready.
bool SceneView::drawInFrame(SceneItem* item, const std::function<bool()>& draw) {
    struct Depth {
        int32_t& depth;
        ~Depth() { --depth; }
    } const nesting{++frameDepth};
    // The member holds a reference to frameDepth, so the count goes down on every way out. It is
    // still 1 while afterFrame runs.
    if (frameDepth == 1) {
        beginFrame();
        if (isReady()) draw();
        // The frame is ended even when the context was not ready and nothing was drawn, to match
        // beginFrame.
        const bool result = endFrame();
        item->afterFrame();
        return result;
    }
    if (!isReady()) return false;
    return draw();
}

// True leaves the layer pushed as target until endOpacityLayer. False means that nothing was
// pushed, so endOpacityLayer must not be called.
bool SceneView::beginOpacityLayer() {
    context->viewportSpec(layerSavedViewport);
    opacityLayer = fullPool->acquire(context);
    DeviceTexture* device = isReady() ? opacityLayer->deviceTexture() : nullptr;
    if (!device) {
        PooledTexture::free(opacityLayer.detach());
        return false;
    }
    context->pushRenderTarget(device, 0, 0);
    context->clearTarget(contentClearColor, false);
    return true;
}

void SceneView::endOpacityLayer(double parameter) {
    // The layer must stop being the render target before it can be read as a texture.
    popTarget();
    pushShader(program(pixelProgram::layerFilter));
    // The size of one texel, for a shader that steps between neighbouring pixels.
    setPixelConstant(0, static_cast<float>(opacityLayer->reciprocalWidth()),
                     static_cast<float>(opacityLayer->reciprocalHeight()));
    setPixelConstant(1, 0, 0);
    setPixelConstant(2, static_cast<float>(parameter), 0);
    // Sets the viewport to the corner that placementAtOrigin took away, so the layer lands where
    // the item belongs.
    setViewportAt(viewportCorner(layerSavedViewport));
    drawWholeTexture(opacityLayer.get());
    restoreViewport(layerSavedViewport);
    pushShader(nullptr);
    PooledTexture::free(opacityLayer.detach());
}

// Sets one constant register, which is four floats wide; without a target the call does nothing.
void SceneView::setPixelConstant(int32_t index, float x, float y, float z, float w) {
    WindowSwapChain* target = context->target();
    if (!target) return;
    const float values[4] = {x, y, z, w};
    target->setShaderConstants(index, values, 1, false);
}

// Call popTarget only after true. Just the content area is cleared, which may be smaller than the
// texture.
bool SceneView::pushClearedTarget(GpuTexture* texture) {
    // Pushing no texture would pop the outer target.
    DeviceTexture* device = isReady() ? texture->deviceTexture() : nullptr;
    if (!device) return false;
    context->pushRenderTarget(device, 0, 0);
    clearRect(contentClearColor, {0, 0, texture->contentWidth(), texture->contentHeight()});
    return true;
}

void SceneView::popTarget() {
    context->pushRenderTarget(nullptr, 0, 0);
}

void SceneView::setTextureViewport(const GpuTexture* texture) {
    ViewportSpec spec;
    spec.viewport = {0, 0, texture->contentWidth(), texture->contentHeight()};
    // Scene rectangle and scene size are equal, so one scene unit is one pixel and viewportScale
    // gives 1.
    spec.sceneRect = rectFFromSize(texture->contentWidth(), texture->contentHeight());
    spec.sceneSizeX = static_cast<float>(texture->contentWidth());
    spec.sceneSizeY = static_cast<float>(texture->contentHeight());
    spec.viewShiftX = viewportExtraDefault;
    spec.viewShiftY = viewportExtraDefault;
    context->setViewport(spec);
    currentViewport = spec;
}

void SceneView::drawWholeTexture(GpuTexture* texture) {
    context->drawOpacityQuad(texture, flatAffineBasis3({}, 1), {},
                             rectFFromSize(texture->contentWidth(), texture->contentHeight()));
}

void SceneView::setViewportAt(Vec2 offset) {
    ViewportSpec spec;
    const int32_t x = static_cast<int32_t>(std::lround(offset.x));
    const int32_t y = static_cast<int32_t>(std::lround(offset.y));
    spec.viewport = offsetRect(clip, x, y);
    spec.sceneRect = rectFFromSize(clip.width(), clip.height());
    spec.sceneSizeX = static_cast<float>(clip.width());
    spec.sceneSizeY = static_cast<float>(clip.height());
    spec.pixelOriginX = offset.x;
    spec.pixelOriginY = offset.y;
    spec.viewShiftX = viewportExtraDefault;
    spec.viewShiftY = viewportExtraDefault;
    context->setViewport(spec);
    currentViewport = spec;
}

// currentViewport and the context's viewport are set together here, so that they do not drift
// apart.
void SceneView::restoreViewport(const ViewportSpec& saved) {
    currentViewport = saved;
    context->setViewport(saved);
}

double SceneView::viewportScale() const {
    ViewportSpec spec;
    context->viewportSpec(spec);
    // Written as a negated comparison so that NaN also gives 1, as zero and negative sizes do. A
    // scene 800 wide shown 1600 wide gives 2.
    if (!(spec.sceneSizeX > 0)) return 1;
    return (static_cast<double>(spec.sceneRect.right) - spec.sceneRect.left) / spec.sceneSizeX;
}

Rect SceneView::roundedSceneRect() const {
    ViewportSpec spec;
    context->viewportSpec(spec);
    return roundRectF(spec.sceneRect);
}

void SceneView::clearRect(Color color, const Rect& rect) {
    context->clearRect(color, rect);
}

bool SceneView::readBack(RowImage* picture) {
    // Outside mode 1 nothing is copied and the picture stays as it was; true then only says that
    // nothing failed.
    if (mode != 1) return true;
    WindowSwapChain* target = context->target();
    if (!target || !picture) return false;
    DeviceSurface* backBuffer = nullptr;
    return target->backBufferSurface(backBuffer) && backBuffer && backBuffer->copyToImage(picture);
}

Ref<ImageHandle> SceneView::snapshot() {
    const Rect& window = context->targetRectangle();
    Ref<RowImage> picture = createRowImageOfSize({window.width(), window.height()}, bgr24Format);
    if (!picture || !readBack(picture.get())) return {};
    // The handle takes its own reference to the picture.
    const HandleFromImage wrap = handleFromImage ? handleFromImage : makeHandleFromImage;
    return wrap(picture.get(), true, {});
}

Vec2 viewportCorner(const ViewportSpec& spec) {
    return vec2FromPoint(spec.viewport.left, spec.viewport.top);
}

// Viewport and pixel origin move by the same amount: a left edge of 100 with origin 130 becomes 0
// with origin 30.
ViewportSpec placementAtOrigin(const ViewportSpec& spec) {
    ViewportSpec moved = spec;
    moved.viewport = {0, 0, spec.viewport.width(), spec.viewport.height()};
    moved.pixelOriginX = spec.pixelOriginX - static_cast<float>(spec.viewport.left);
    moved.pixelOriginY = spec.pixelOriginY - static_cast<float>(spec.viewport.top);
    return moved;
}

ViewportSpec centredPlacement(const ViewportSpec& spec) {
    ViewportSpec centred = spec;
    const float width = rectFWidth(spec.sceneRect);
    const float height = rectFHeight(spec.sceneRect);
    centred.pixelOriginX = static_cast<float>(spec.viewport.left);
    centred.pixelOriginY = static_cast<float>(spec.viewport.top);
    // A scene 600 wide in a viewport 800 wide starts at 100; one 1000 wide starts at -100 and
    // overhangs both sides equally.
    const float left = (static_cast<float>(spec.viewport.width()) - width) * 0.5f;
    const float top = (static_cast<float>(spec.viewport.height()) - height) * 0.5f;
    centred.sceneRect = makeRectFSized(left, top, width, height);
    centred.sceneSizeX = width;
    centred.sceneSizeY = height;
    return centred;
}

namespace {

int32_t roundedRatio(double numerator, double denominator) {
    return static_cast<int32_t>(std::lround(numerator / denominator));
}

// b's aspect at least a's: the height binds.
bool heightBinds(ImageSize a, ImageSize b) {
    // Cross-multiplying compares the aspects without division, and 64 bits keep the products from
    // overflowing.
    return static_cast<int64_t>(b.width) * a.height >= static_cast<int64_t>(a.width) * b.height;
}

} // namespace

// Shrinks a to fit b but never enlarges it: 1600 by 1200 within 800 by 800 gives 800 by 600. An
// empty a comes back unchanged, which also keeps zero out of the divisions.
ImageSize fitSizeWithin(ImageSize a, ImageSize b) {
    if (a.width <= 0 || a.height <= 0) return a;
    if (heightBinds(a, b)) {
        const int32_t height = std::min(a.height, b.height);
        return {roundedRatio(static_cast<double>(a.width) * height, a.height), height};
    }
    const int32_t width = std::min(a.width, b.width);
    return {width, roundedRatio(static_cast<double>(a.height) * width, a.width)};
}

// Unlike fitSizeWithin this also enlarges: 400 by 300 to 1920 by 1080 gives 1440 by 1080.
ImageSize fitSizeTo(ImageSize a, ImageSize b) {
    if (a.width <= 0 || a.height <= 0) return a;
    if (heightBinds(a, b)) return {roundedRatio(static_cast<double>(a.width) * b.height, a.height), b.height};
    return {b.width, roundedRatio(static_cast<double>(a.height) * b.width, a.width)};
}

Color scaleColorAlpha(Color color, float opacity) {
    if (opacity >= 1) return color;
    // Alpha is the top byte and the product is cut, not rounded: 255 at opacity 0.5 becomes 127.
    // Negative opacity counts as 0.
    const double alpha = static_cast<double>(color >> 24) * std::max(opacity, 0.0f);
    return (color & 0x00FFFFFFu) | static_cast<Color>(static_cast<uint32_t>(alpha)) << 24;
}

} // namespace zt
