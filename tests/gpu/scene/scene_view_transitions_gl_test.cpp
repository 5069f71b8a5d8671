// Transitions and accumulation over the GL backend against what the blends compute on the CPU
// (within 2 per channel): flat pages make every pixel predictable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "drawing/color/color.h"
#include "foundation/core/ref.h"
#include "gpu/resources/device_surface.h"
#include "gpu/scene/scene_view.h"
#include "gpu/target/window_swap_chain.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/pictures/row_image.h"
#include "tests/gpu/context/gl_context_fixture.h"
#include "tests/gpu/scene/scene_fixture.h"

namespace zt {
namespace {

// The width divides by 4 exactly, so a slide at 0.25 puts the page edge on a whole column and no
// pixel mixes both pages.
constexpr int32_t width = 64;
constexpr int32_t height = 48;

// Clears the whole page to its colour.
class FlatItem : public SceneItem {
public:
    explicit FlatItem(Color fill)
        : colour(fill) {}
    float effectValue() override { return 0; }
    bool afterFrame() override { return false; }
    void draw(SceneView* view) override { view->clearRect(colour, {0, 0, width, height}); }
    Color colour;
};

// Shift 0 is blue, 8 is green and 16 is red, which is why mix() hands its parts to makeColor() in
// the order 16, 8, 0.
int channel(Color c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// The colour channels (not alpha) within 2.
bool near(Color got, Color want) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(channel(got, shift) - channel(want, shift)) > 2) return false;
    return true;
}

// The weights need not add up to 1: the remainder stands for black, which adds nothing. Nothing is
// clamped, so weights that add up to more than 1 could push a part past 255. The result is opaque
// whatever the inputs' alpha.
Color mix(Color a, double wa, Color b, double wb) {
    const auto part = [&](int shift) {
        return static_cast<int>(std::lround(channel(a, shift) * wa + channel(b, shift) * wb));
    };
    return makeColor(part(16), part(8), part(0), 255);
}

// The two colours differ by 180, 140 and 160 in red, green and blue, so the tolerance of 2 can
// never take one page for the other.
const Color oldColour = makeColor(200, 40, 90, 255);
const Color newColour = makeColor(20, 180, 250, 255);

class GlTransitions : public test::GlContext {
protected:
    // The base runs first because the window and the view are both set up on its context.
    void SetUp() override {
        GlContext::SetUp();
        context->setWindow(window({0, 0, width, height}));
        view = SceneView::create(context.get());
        view->mode = 2;
        view->createShaderPrograms();
        oldPage = makeRef<FlatItem>(oldColour);
        newPage = makeRef<FlatItem>(newColour);
    }
    // The pages and the view are let go while the context they were used with still exists; the
    // base's teardown comes last.
    void TearDown() override {
        oldPage.reset();
        newPage.reset();
        view.reset();
        GlContext::TearDown();
    }
    // Draws in one frame and reads the window's target back before the frame ends.
    Ref<RowImage> drawn(const std::function<void(SceneView*)>& body) {
        // Created outside the lambda because a failed ASSERT there leaves only the lambda. The
        // caller then still gets a picture it can index, and the recorded failure tells the rest.
        Ref<RowImage> picture = createRowImage(width, height, bgra32Format);
        const Ref<test::TestItem> root = test::makeItem(0, [&](SceneView* v) {
            v->clearRect(makeColor(0, 0, 0, 255), {0, 0, width, height});
            body(v);
            DeviceSurface* surface = context->target()->currentRenderTarget();
            ASSERT_NE(surface, nullptr);
            // The copy takes the surface at its own size, which may exceed the page, so only the
            // top left width x height pixels are carried over. The surface must be at least that
            // large.
            Ref<RowImage> whole = createRowImage(surface->size().width, surface->size().height, bgra32Format);
            ASSERT_TRUE(surface->copyToImage(whole.get()));
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) picture->row32(y)[x] = whole->row32(y)[x];
        });
        view->drawItem(root.get(), placement);
        return picture;
    }
    // With a duration of 1 the progress is also the fraction of the transition that has passed.
    // The slot is a local captured by reference, which works because drawn() runs the body before
    // it returns.
    Ref<RowImage> transitionFrame(int32_t kind, uint8_t flag0, double progress) {
        TransitionSlot slot;
        slot.descriptor = makeRef<TransitionDescriptor>();
        slot.descriptor->kind = kind;
        slot.descriptor->flags = {flag0};
        slot.duration = 1;
        slot.progress = progress;
        return drawn([&](SceneView* v) {
            v->drawWithTransition(oldPage.get(), newPage.get(), &slot, placement, {width, height});
        });
    }

    Ref<SceneView> view;
    ViewportSpec placement = test::fullPlacement(width, height);
    Ref<FlatItem> oldPage;
    Ref<FlatItem> newPage;
};

TEST_F(GlTransitions, ACrossFadeHalfwayAveragesThePages) {
    const Ref<RowImage> picture = transitionFrame(2, 0, 0.5);
    // Half of each page gives (110, 110, 170): for red 200 * 0.5 + 20 * 0.5 = 110.
    const Color want = mix(oldColour, 0.5, newColour, 0.5);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 23}, std::pair{63, 47}})
        EXPECT_PRED2(near, picture->row32(y)[x], want) << x << ", " << y;
}

TEST_F(GlTransitions, ASlideAQuarterInPutsThePageEdgeAtItsColumn) {
    // Flag 0: the new page enters from the right, a quarter of the width in at 0.25.
    const Ref<RowImage> picture = transitionFrame(8, 1, 0.25);
    // 64 - 16 = 48, so column 47 must still be old and column 48 already new. Checking both
    // neighbours catches a shift of a single column.
    const int32_t edge = width - width / 4;
    for (const int32_t y : {0, height / 2, height - 1}) {
        EXPECT_PRED2(near, picture->row32(y)[0], oldColour) << y;
        EXPECT_PRED2(near, picture->row32(y)[edge - 1], oldColour) << y;
        EXPECT_PRED2(near, picture->row32(y)[edge], newColour) << y;
        EXPECT_PRED2(near, picture->row32(y)[width - 1], newColour) << y;
    }
}

TEST_F(GlTransitions, TwoAccumulationsBlendAsComputed) {
    const Ref<RowImage> picture = drawn([&](SceneView* v) {
        // Each accumulate() takes in what was drawn since the previous step, so every page is
        // followed by its own call, between one begin and one end.
        v->beginAccumulation();
        oldPage->draw(v);
        v->accumulate(0.5, 0.5);
        newPage->draw(v);
        v->accumulate(0.5, 0.5);
        v->endAccumulation();
    });
    // Over the black backdrop: 0.5 (0.5 black + 0.5 old) + 0.5 new.
    const Color want = mix(oldColour, 0.25, newColour, 0.5);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{40, 20}, std::pair{63, 47}})
        EXPECT_PRED2(near, picture->row32(y)[x], want) << x << ", " << y;
}

} // namespace
} // namespace zt
