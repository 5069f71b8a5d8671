// The scene view's transitions: a texture-pair transition gets both pictures rendered into the
// two textures of the target pair and draws the result itself; any other transition draws one
// picture through the pair's layer texture and its mesh, over or under the other one.
#include "gpu/layers/layer_grid_mesh.h"
#include "gpu/scene/scene_view.h"
#include "gpu/scene/transition_draw_order.h"
#include "gpu/transitions/push_transition.h"
#include "gpu/transitions/transition_factory.h"

namespace zt {

namespace {

// The placement with the content of the size centred in its viewport rectangle.
ViewportSpec contentCentredSpec(const ViewportSpec& placement, Vec2 contentSize) {
    ViewportSpec spec = placement;
    spec.sceneSizeX = contentSize.x;
    spec.sceneSizeY = contentSize.y;
    spec.pixelOriginX = (static_cast<float>(placement.viewport.width()) - contentSize.x) * 0.5f +
                        static_cast<float>(placement.viewport.left);
    spec.pixelOriginY = (static_cast<float>(placement.viewport.height()) - contentSize.y) * 0.5f +
                        static_cast<float>(placement.viewport.top);
    return spec;
}

// A page change may have no old page (the first one) or no new one (the last): the missing one
// draws nothing.
void drawPresent(SceneView* view, SceneItem* item, const ViewportSpec& placement) {
    if (item) view->drawItem(item, placement);
}

void setInLayer(SceneItem* oldItem, SceneItem* newItem, uint8_t value) {
    for (SceneItem* item : {oldItem, newItem})
        if (item) item->inLayer = value;
}

// Content size over layer size; 1 for a layer side without pixels.
double textureScaleFor(float content, int32_t layer) {
    return layer > 0 ? content / layer : 1.0;
}

} // namespace

TransitionLayerItem::TransitionLayerItem(Transition* effect, LayerGridMesh* mesh)
    : transition(effect)
    , layer(mesh) {}

float TransitionLayerItem::effectValue() {
    return 0;
}

bool TransitionLayerItem::afterFrame() {
    return false;
}

void TransitionLayerItem::draw(SceneView*) {
    if (transition && layer) transition->render(*layer);
}

LayerGridMesh* SceneView::drawIntoLayer(SceneItem* item, bool extendEdges, const ViewportSpec& placement) {
    if (!targetPair) updateTargets();
    layerItem = item;
    layerPlacement = placementAtOrigin(placement);
    LayerGridMesh* mesh =
        targetPair->drawLayer([this](const Rect&) { drawPresent(this, layerItem, layerPlacement); }, extendEdges);
    layerItem = nullptr;
    return mesh;
}

void SceneView::drawWithTransition(SceneItem* oldItem, SceneItem* newItem, TransitionSlot* slot,
                                   const ViewportSpec& placement, Vec2 contentSize) {
    const ViewportSpec centredSpec = contentCentredSpec(placement, contentSize);
    if (!slot) {
        drawPresent(this, oldItem, placement);
        return;
    }
    const Rect r = roundRectF(placement.sceneRect);
    // A texture-pair transition lays nothing out over the rectangle, so a resize keeps it; any
    // other is laid out anew. A new descriptor is the slot owner's to handle: it drops the cached
    // transition.
    auto* pairTransition = dynamic_cast<TargetPairTransition*>(slot->transition.get());
    if (!pairTransition && !(slot->transition && sameRectOrBothEmpty(slot->transition->placementRect, r))) {
        slot->transition.reset();
        slot->transition =
            createTransitionForRect(r, slot->descriptor.get(), slot->duration, slot->featherFactor, newItem);
        if (slot->transition) slot->transition->placementRect = r;
        pairTransition = dynamic_cast<TargetPairTransition*>(slot->transition.get());
    }
    Transition* transition = slot->transition.get();
    if (transition) transition->setProgress(static_cast<float>(slot->progress));
    if (!transition || slot->progress < 0 || slot->progress >= transition->duration()) {
        drawPresent(this, newItem, centredSpec);
        return;
    }
    if (!targetPair) updateTargets();
    const double t = slot->progress * transition->rate();

    if (pairTransition) {
        setInLayer(oldItem, newItem, pairTransition->layerOption);
        inTransition = 1;
        targetPair->acquireTargets(true);
        layerPlacement = placementAtOrigin(placement);
        layerPlacement.sceneRect = rectFFromSize(r.width(), r.height());
        for (SceneItem* item : {oldItem, newItem}) {
            layerItem = item;
            targetPair->drawCurrent([this](const Rect&) { drawPresent(this, layerItem, layerPlacement); });
            targetPair->swapTargets();
        }
        layerItem = nullptr;
        inTransition = 0;
        setInLayer(oldItem, newItem, 0);
        pairTransition->setTime(static_cast<float>(t));
        pairTransition->setSources(oldItem, newItem);
        clearRect(backdropClearColor, placement.viewport);
        pairTransition->renderTargets(targetPair.get());
        // The scale holds for the result's pictures only: drawImage reads it for every picture
        // that carries a texture of its own.
        const double savedScaleX = textureScaleX;
        const double savedScaleY = textureScaleY;
        textureScaleX = textureScaleFor(contentSize.x, r.width());
        textureScaleY = textureScaleFor(contentSize.y, r.height());
        drawPresent(this, pairTransition->resultItem.get(), centredSpec);
        textureScaleX = savedScaleX;
        textureScaleY = savedScaleY;
        pairTransition->finish();
        targetPair->releaseTargets();
        return;
    }

    const Ref<TransitionLayerItem> effect = makeRef<TransitionLayerItem>(transition, nullptr);
    targetPair->acquireTargets(false);
    const TransitionDrawOrder order = transitionDrawOrder(*transition, t);
    for (int32_t i = 0; i < order.count; ++i) {
        const TransitionDraw& step = order.draws[static_cast<size_t>(i)];
        SceneItem* item = step.newPicture ? newItem : oldItem;
        const ViewportSpec& spec = step.newPicture ? centredSpec : placement;
        if (!item) continue;
        if (!step.throughLayer) {
            drawItem(item, spec);
            continue;
        }
        effect->layer = drawIntoLayer(item, transition->extendsLayerEdges, spec);
        auto* push = step.reversedPush ? dynamic_cast<PushTransition*>(transition) : nullptr;
        if (push) push->reverse();
        drawItem(effect.get(), centredPlacement(spec));
        if (push) push->reverse();
    }
    targetPair->releaseTargets();
}

} // namespace zt
