// Transitions on the recording null device: which pictures a frame draws, how and in which
// order, told by items and effects that write what they are asked to do into one log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/layers/layer_grid_mesh.h"
#include "gpu/layers/render_target_pair.h"
#include "gpu/scene/scene_view.h"
#include "gpu/transitions/flips/flip_transition.h"
#include "gpu/transitions/flips/strip_flip_transition.h"
#include "gpu/transitions/push_transition.h"
#include "tests/gpu/scene/scene_fixture.h"

namespace zt {
namespace {

using Log = std::vector<std::string>;

// Writes its name on every draw, with "@layer" while it is the item being drawn into a layer or
// a target, and the pixel origin it was drawn at.
class RecordingItem : public SceneItem {
public:
    // The log is borrowed, not owned, and is shared with the effects so that draws and renders
    // appear in one sequence.
    RecordingItem(std::string itemName, Log* into)
        : name(std::move(itemName))
        , log(into) {}
    float effectValue() override { return 0; }
    bool afterFrame() override { return false; }
    void draw(SceneView* view) override {
        ViewportSpec spec;
        view->context->viewportSpec(spec);
        origins.push_back({spec.pixelOriginX, spec.pixelOriginY});
        // The two flags are copied at the moment of the draw, because the view resets them before
        // the frame is over and a test could not read them afterwards.
        inLayerSeen.push_back(inLayer);
        inTransitionSeen.push_back(view->inTransition);
        // Identity decides the suffix: an item drawn plainly while another one is the view's layer
        // item gets none.
        log->push_back(name + (view->layerItem == this ? "@layer" : ""));
    }

    std::string name;
    Log* log;
    std::vector<Vec2> origins;
    std::vector<uint8_t> inLayerSeen;
    std::vector<uint8_t> inTransitionSeen;
};

// Transitions that log their renders; a reversed push says so.
template <typename Base> class Recording : public Base {
public:
    // The log comes first and the remaining arguments go to the real transition's constructor, so
    // the view sees a genuine flip, strip flip or push when it picks the draw order by class.
    template <typename... Args>
    explicit Recording(Log* into, Args&&... args)
        : Base(std::forward<Args>(args)...)
        , log(into) {}
    // Replaces the real render, so nothing is drawn through the mesh and only the call leaves a
    // trace.
    void render(GridMesh& mesh) override {
        std::string entry = "render";
        // Compiled for the push alone, so the other bases need neither direction() nor progress().
        if constexpr (std::is_same_v<Base, PushTransition>) {
            // The tests build the push with direction 1, so 2 can only be the reversed pass. At
            // 0.25 that pass runs at 1 - 0.25, which to_string writes as 0.750000.
            if (Base::direction() == 2) entry += " reversed at " + std::to_string(Base::progress());
        }
        // An expected "render" without this suffix therefore also proves that the view passed its
        // layer mesh.
        if (!dynamic_cast<LayerGridMesh*>(&mesh)) entry += " elsewhere";
        log->push_back(entry);
    }
    Log* log;
};

// Belongs to none of the classes with a draw order of their own, so it takes the general path of
// one plain draw and one layer draw. Its render logs nothing unless Recording wraps it.
class PlainTransition : public Transition {
public:
    void render(GridMesh&) override {}
};

// Stands in for an effect that needs both pictures as textures at once, and logs each step the
// view asks of it.
class RecordingPair : public TargetPairTransition {
public:
    RecordingPair(Log* into, SceneView* owner)
        : log(into)
        , view(owner) {}
    void render(GridMesh&) override { log->push_back("render"); }
    void renderTargets(RenderTargetPair* pair) override {
        // Checked during the call because the pair is empty again by the end of the frame.
        targetsHeld = pair->target(0) && pair->target(1);
        log->push_back("renderTargets");
    }
    void finish() override { log->push_back("finish"); }
    void reserved() override {}
    void setTime(float t) override { log->push_back("setTime " + std::to_string(t)); }
    void setSources(SceneItem* oldItem, SceneItem* newItem) override {
        // Kept so that a test can tell that the old item came first and the new one second.
        sources = {oldItem, newItem};
        log->push_back("setSources");
    }

    Log* log;
    SceneView* view;
    bool targetsHeld = false;
    std::pair<SceneItem*, SceneItem*> sources;
};

// The result of the pair: the scale the view gives the pictures it draws.
class ScaleItem : public RecordingItem {
public:
    using RecordingItem::RecordingItem;
    // The scale is read during the draw, since the view puts it back to 1 once the result is
    // finished.
    void draw(SceneView* view) override {
        RecordingItem::draw(view);
        scale = {static_cast<float>(view->textureScaleX), static_cast<float>(view->textureScaleY)};
    }
    Vec2 scale;
};

// Runs each transition through a real frame of the view. The items and the effects share the one
// log, whose order is what most tests compare.
class Transitions : public test::Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        oldItem = makeRef<RecordingItem>("old", &log);
        newItem = makeRef<RecordingItem>("new", &log);
    }
    // The items go before the base takes down the scene they were drawn in.
    void TearDown() override {
        oldItem.reset();
        newItem.reset();
        Scene::TearDown();
    }
    // One frame that draws the transition of the slot.
    void frame(TransitionSlot* slot, const ViewportSpec& where) {
        // The transition is drawn from within a root item's draw, so it happens inside a frame
        // with the view already set up. The call is synchronous, which lets the lambda capture the
        // arguments by reference.
        const Ref<test::TestItem> root = test::makeItem(
            0, [&](SceneView* v) { v->drawWithTransition(oldItem.get(), newItem.get(), slot, where, content); });
        view->drawItem(root.get(), where);
    }
    void frame(TransitionSlot* slot) { frame(slot, placement); }
    // A slot whose cached transition is kept for the placement.
    TransitionSlot slotWith(Ref<Transition> transition, double progress) {
        // Geometry and placement rectangle must match the 640 x 480 placement. A differing
        // rectangle makes the view rebuild an ordinary transition, and the recording one would be
        // replaced before it logged anything.
        transition->setGeometry({0, 0, 640, 480}, 1.0f, 0);
        transition->placementRect = {0, 0, 640, 480};
        TransitionSlot slot;
        slot.duration = 1;
        slot.progress = progress;
        slot.transition = std::move(transition);
        return slot;
    }

    ViewportSpec placement = test::fullPlacement();
    // Centred in the 640 x 480 viewport: pixel origin (120, 90).
    Vec2 content{400, 300};
    Log log;
    Ref<RecordingItem> oldItem;
    Ref<RecordingItem> newItem;
};

TEST_F(Transitions, WithoutARunningTransitionOnlyTheNewItemIsDrawnCentred) {
    struct Case {
        const char* name;
        bool withTransition;
        double progress;
    };
    // The first two cases hold a transition and fall outside the running range at either end: 1.0
    // equals the duration, so the end itself no longer counts as running.
    const Case cases[] = {
        {"progress at the duration", true, 1.0},
        {"negative progress", true, -0.25},
        {"no descriptor", false, 0.5},
    };
    for (const Case& c : cases) {
        log.clear();
        newItem->origins.clear();
        // The last case starts from an empty slot, with neither a transition nor a descriptor to
        // make one from, though its progress lies within the duration.
        TransitionSlot slot = c.withTransition ? slotWith(makeRef<PlainTransition>(), c.progress) : TransitionSlot{};
        slot.progress = c.progress;
        frame(&slot);
        EXPECT_EQ(log, Log{"new"}) << c.name;
        ASSERT_EQ(newItem->origins.size(), 1u) << c.name;
        // The content is centred: (640 - 400) / 2 = 120 across and (480 - 300) / 2 = 90 down.
        EXPECT_EQ(newItem->origins[0].x, 120) << c.name;
        EXPECT_EQ(newItem->origins[0].y, 90) << c.name;
        // Drawing plainly neither drops a transition the slot already holds nor creates one where
        // there was none.
        EXPECT_EQ(slot.transition.get() != nullptr, c.withTransition) << c.name;
    }
}

TEST_F(Transitions, WithoutASlotTheOldItemIsDrawnUnderThePlacement) {
    // Without a slot there is no progress to judge by, and the view falls back to the old item at
    // the placement's own origin, not centred.
    frame(nullptr);
    EXPECT_EQ(log, Log{"old"});
    ASSERT_EQ(oldItem->origins.size(), 1u);
    EXPECT_EQ(oldItem->origins[0].x, 0);
}

TEST_F(Transitions, AResizedPlacementRebuildsAnOrdinaryTransitionButKeepsATexturePairOne) {
    // This slot starts with a descriptor only, so the first frame has to build the transition and
    // store it in the slot.
    TransitionSlot slot;
    slot.descriptor = makeRef<TransitionDescriptor>();
    slot.descriptor->kind = 2;
    slot.duration = 1;
    slot.progress = 0.5;
    frame(&slot);
    // Held, so that a rebuilt transition cannot take its address.
    const Ref<Transition> held = slot.transition;
    Transition* const first = held.get();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isCrossFade);
    EXPECT_EQ(first->placementRect.right, 640);
    // An unchanged placement must reuse the same object instead of building one per frame.
    frame(&slot);
    EXPECT_EQ(slot.transition.get(), first);

    ViewportSpec smaller = placement;
    // The fractional edges show that the placement is rounded to the nearest pixel: 320.4 becomes
    // 320 and 240.6 becomes 241.
    smaller.sceneRect = makeRectF(0, 0, 320.4f, 240.6f);
    frame(&slot, smaller);
    ASSERT_TRUE(slot.transition);
    EXPECT_NE(slot.transition.get(), first);
    EXPECT_EQ(slot.transition->placementRect.right, 320);
    EXPECT_EQ(slot.transition->placementRect.bottom, 241);
    EXPECT_EQ(slot.transition->rect().right, 320);

    // slotWith() records 640 x 480, so the smaller placement differs here too, yet the pair effect
    // must survive it.
    TransitionSlot pairSlot = slotWith(makeRef<RecordingPair>(&log, view.get()), 0.5);
    Transition* const kept = pairSlot.transition.get();
    frame(&pairSlot, smaller);
    EXPECT_EQ(pairSlot.transition.get(), kept);
}

TEST_F(Transitions, TheDrawOrderFollowsTheTableThroughTheLayer) {
    struct Row {
        const char* name;
        std::function<Ref<Transition>(Log*)> make;
        bool drawsOld;
        double t;
        Log expected;
    };
    // Each maker returns a fresh transition wrapped in Recording, so no row inherits state from
    // the one before.
    const auto flip = [](Log* l) {
        return Ref<Transition>(makeRef<Recording<FlipTransition>>(l, 1, 0.5f, false, false));
    };
    const auto strip = [](Log* l) {
        return Ref<Transition>(makeRef<Recording<StripFlipTransition>>(l, 1, 0.5f, 0.5f, 10.0f));
    };
    const auto push = [](Log* l) { return Ref<Transition>(makeRef<Recording<PushTransition>>(l, 1)); };
    const auto other = [](Log* l) { return Ref<Transition>(makeRef<Recording<PlainTransition>>(l)); };
    // Flips show one picture per half, strip flips draw both and swap their order at the half, and
    // the rest keep one order throughout. The rows at 0.5 pin that exactly halfway already counts
    // as the second half.
    const Row rows[] = {
        {"flip, old, first half", flip, true, 0.25, {"new@layer", "render"}},
        {"flip, old, halfway", flip, true, 0.5, {"old@layer", "render"}},
        {"flip, new, first half", flip, false, 0.25, {"old@layer", "render"}},
        {"flip, new, second half", flip, false, 0.75, {"new@layer", "render"}},
        {"strip flip, old, first half", strip, true, 0.25, {"old@layer", "render", "new@layer", "render"}},
        {"strip flip, old, second half", strip, true, 0.75, {"new@layer", "render", "old@layer", "render"}},
        {"strip flip, new, first half", strip, false, 0.25, {"new@layer", "render", "old@layer", "render"}},
        {"strip flip, new, halfway", strip, false, 0.5, {"old@layer", "render", "new@layer", "render"}},
        {"push, new", push, false, 0.25, {"old@layer", "render reversed at 0.750000", "new@layer", "render"}},
        {"push, old", push, true, 0.25, {"new", "old@layer", "render"}},
        {"other, old", other, true, 0.75, {"new", "old@layer", "render"}},
        {"other, new", other, false, 0.25, {"old", "new@layer", "render"}},
    };
    for (const Row& row : rows) {
        log.clear();
        TransitionSlot slot = slotWith(row.make(&log), row.t);
        // Set on the transition itself after it is made, since the draw order depends on this flag
        // as well as on the class.
        slot.transition->drawsOldPicture = row.drawsOld;
        frame(&slot);
        EXPECT_EQ(log, row.expected) << row.name;
        // After the frame the borrowed target must be back and no item may still be marked as the
        // layer's, or the next frame would start from stale state.
        EXPECT_EQ(view->targetPair->target(0), nullptr) << row.name;
        EXPECT_EQ(view->layerItem, nullptr) << row.name;
        // The reversed pass changes the push for its own render only. Direction 1 and progress
        // 0.25 must be back afterwards, since the slot keeps the same object for later frames.
        if (auto* p = dynamic_cast<PushTransition*>(slot.transition.get())) {
            EXPECT_EQ(p->direction(), 1) << row.name;
            EXPECT_FLOAT_EQ(p->progress(), 0.25f) << row.name;
        }
    }
}

TEST_F(Transitions, TheOldPictureGoesUnderThePlacementAndTheNewOneCentred) {
    TransitionSlot slot = slotWith(makeRef<PlainTransition>(), 0.5);
    frame(&slot);
    ASSERT_EQ(oldItem->origins.size(), 1u);
    ASSERT_EQ(newItem->origins.size(), 1u);
    EXPECT_EQ(oldItem->origins[0].x, 0);
    // Into the layer at the target's origin, the content centred as on the target.
    EXPECT_EQ(newItem->origins[0].x, 120);
    EXPECT_EQ(newItem->origins[0].y, 90);
}

TEST_F(Transitions, ATexturePairTransitionGetsBothPicturesRenderedIntoThePair) {
    const Ref<RecordingPair> effect = makeRef<RecordingPair>(&log, view.get());
    // An arbitrary nonzero value that can be recognised again: the view hands it to both items as
    // inLayer while they are drawn.
    effect->layerOption = 3;
    const Ref<ScaleItem> result = makeRef<ScaleItem>("result", &log);
    effect->resultItem = result;
    TransitionSlot slot = slotWith(effect, 0.25);
    frame(&slot);
    // Both pictures must exist before the effect is given time and sources, the effect renders
    // before its result is drawn, and finish() comes last.
    EXPECT_EQ(log,
              (Log{"old@layer", "new@layer", "setTime 0.250000", "setSources", "renderTargets", "result", "finish"}));
    // Comparing whole vectors also proves that each item was drawn exactly once. The flag itself
    // must be 0 again after the frame.
    for (RecordingItem* item : {oldItem.get(), newItem.get()}) {
        EXPECT_EQ(item->inLayerSeen, std::vector<uint8_t>{3}) << item->name;
        EXPECT_EQ(item->inTransitionSeen, std::vector<uint8_t>{1}) << item->name;
        EXPECT_EQ(item->inLayer, 0) << item->name;
        // Both at the target's origin.
        EXPECT_EQ(item->origins[0].x, 0) << item->name;
    }
    // The result is drawn once the view has left its transition state, unlike the two source
    // pictures.
    EXPECT_EQ(result->inTransitionSeen, std::vector<uint8_t>{0});
    EXPECT_EQ(view->inTransition, 0);
    EXPECT_EQ(effect->sources, (std::pair<SceneItem*, SceneItem*>(oldItem.get(), newItem.get())));
    EXPECT_TRUE(effect->targetsHeld);
    // Content size over target size: 400 / 640 and 300 / 480 are both 0.625.
    EXPECT_FLOAT_EQ(result->scale.x, 400.0f / 640);
    EXPECT_FLOAT_EQ(result->scale.y, 300.0f / 480);
    // Only the result's pictures are scaled.
    EXPECT_EQ(view->textureScaleX, 1);
    EXPECT_EQ(view->textureScaleY, 1);
    EXPECT_EQ(result->origins[0].x, 120);
    EXPECT_EQ(view->targetPair->target(0), nullptr);
    EXPECT_EQ(view->targetPair->target(1), nullptr);
    // Both targets came from the full-size pool and went back to it.
    EXPECT_EQ(view->fullPool->freeCount(), 2u);
}

TEST_F(Transitions, AMissingPageDrawsNothing) {
    // The first page of a document has no old page.
    TransitionSlot slot = slotWith(makeRef<PlainTransition>(), 0.5);
    // With a null old item its plain draw is skipped while the new item still goes through the
    // layer. The plain transition's render logs nothing, hence the single entry.
    const Ref<test::TestItem> root = test::makeItem(
        0, [&](SceneView* v) { v->drawWithTransition(nullptr, newItem.get(), &slot, placement, content); });
    view->drawItem(root.get(), placement);
    EXPECT_EQ(log, Log{"new@layer"});

    log.clear();
    // This effect has no result item, so nothing is logged between renderTargets and finish. The
    // missing old picture does not stop the effect's own steps from running.
    const Ref<RecordingPair> effect = makeRef<RecordingPair>(&log, view.get());
    TransitionSlot pairSlot = slotWith(effect, 0.5);
    const Ref<test::TestItem> pairRoot = test::makeItem(
        0, [&](SceneView* v) { v->drawWithTransition(nullptr, newItem.get(), &pairSlot, placement, content); });
    view->drawItem(pairRoot.get(), placement);
    EXPECT_EQ(log, (Log{"new@layer", "setTime 0.500000", "setSources", "renderTargets", "finish"}));
    EXPECT_EQ(newItem->inLayer, 0);
}

} // namespace
} // namespace zt
