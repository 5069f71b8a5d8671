#include "gpu/scene/scene_view.h"

#include "foundation/core/assert.h"
#include "gpu/video/video_frame_surface.h"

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
    for (VideoFrameSurface* surface : std::vector<VideoFrameSurface*>(surfaces)) surface->detach();
    surfaces.clear();
    programs.release();
    targetPair.reset();
    fullPool.reset();
    halfPool.reset();
    widePool.reset();
    softEdgeTexture.reset();
    tileViews.reset();
    RefCountedObject::teardown();
}

void SceneView::createShaderPrograms() {}
void SceneView::updateTargets() {}
void SceneView::beginFrame() {}
bool SceneView::endFrame() {
    return false;
}
bool SceneView::isReady() const {
    return false;
}
bool SceneView::pixelShadersSupported() const {
    return false;
}
bool SceneView::pushShader(ShaderProgram* program) {
    return programs.pushShader(program);
}
bool SceneView::drawItem(SceneItem*, const ViewportSpec&) {
    return false;
}
bool SceneView::drawItemWithEffects(SceneItem*) {
    return false;
}
bool SceneView::drawItemPlain(SceneItem*) {
    return false;
}
void SceneView::setViewportAt(Vec2) {}
void SceneView::restoreViewport(const ViewportSpec&) {}
double SceneView::viewportScale() const {
    return 1;
}
Rect SceneView::roundedSceneRect() const {
    return {};
}
void SceneView::addQuadToDirtyRect(const Vec3&, const Vec3&, const Vec3&, const Vec3&) {}
Vec3 SceneView::projectToPixels(const Vec3& point) const {
    return point;
}
void SceneView::fillRect(const Vec3&, Vec2, const Vec3&, const Vec3&, const FillStyle&) {}
void SceneView::drawFrame(const Vec3&, const Vec3&, const Vec3&, Vec2, Vec2, Vec2, Color, float, uint8_t) {}
void SceneView::fillParallelogram(Vec2, Vec2, Vec2, Color) {}
void SceneView::fillOutside(uint8_t, uint8_t, uint8_t) {}
void SceneView::clearRect(Color color, const Rect& rect) {
    context->clearRect(color, rect);
}
bool SceneView::readBack(RowImage*) {
    return true;
}
Ref<ImageHandle> SceneView::snapshot() {
    return {};
}

} // namespace zt
