#include "gpu/transitions/transition_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/transitions/cross_fade_transition.h"
#include "gpu/transitions/push_transition.h"
#include "gpu/transitions/random_dissolve_transition.h"
#include "gpu/transitions/slide_transition.h"
#include "gpu/transitions/transition_constants.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

Ref<TransitionDescriptor> describe(int32_t kind, std::vector<int32_t> ints = {}, std::vector<uint8_t> flags = {}) {
    auto d = makeRef<TransitionDescriptor>();
    d->kind = kind;
    d->intParams = std::move(ints);
    d->flags = std::move(flags);
    return d;
}

std::string classOf(const Ref<Transition>& t) {
    return t ? t->className() : "null";
}

int32_t directionOf(const Ref<Transition>& t) {
    if (auto* slide = dynamic_cast<SlideTransition*>(t.get())) return slide->direction();
    if (auto* push = dynamic_cast<PushTransition*>(t.get())) return push->direction();
    return 0;
}

TEST(TransitionFactory, KindsAndTheirParameters) {
    struct Case {
        const char* what;
        int32_t kind;
        std::vector<int32_t> ints;
        std::vector<uint8_t> flags;
        const char* expected;
        int32_t direction;
    };
    const Case cases[] = {
        {"kind 0", 0, {}, {}, "CrossFadeTransition", 0},
        {"kind 13", 13, {}, {}, "CrossFadeTransition", 0},
        {"negative kind", -7, {}, {}, "CrossFadeTransition", 0},
        {"cross-fade", 2, {}, {}, "CrossFadeTransition", 0},
        {"dissolve", 1, {4, 3, 20, 9}, {}, "RandomDissolveTransition", 0},
        // Effects still to come stand in as cross-fades, whatever their flags.
        {"shapes", 3, {}, {0, 0, 1}, "CrossFadeTransition", 0},
        {"centre reveals", 4, {}, {1}, "CrossFadeTransition", 0},
        {"splits", 5, {}, {1}, "CrossFadeTransition", 0},
        {"edge wipes", 6, {}, {1}, "CrossFadeTransition", 0},
        {"page curl", 9, {}, {}, "CrossFadeTransition", 0},
        {"flip", 10, {}, {1}, "CrossFadeTransition", 0},
        {"strip flip", 11, {}, {1}, "CrossFadeTransition", 0},
        {"push g0", 7, {}, {1}, "PushTransition", 2},
        {"push g1", 7, {}, {0, 1}, "PushTransition", 4},
        {"push g2", 7, {}, {0, 0, 1}, "PushTransition", 1},
        {"push g3", 7, {}, {0, 0, 0, 1}, "PushTransition", 3},
        {"push: the first set flag decides", 7, {}, {0, 1, 1, 1}, "PushTransition", 4},
        {"push without a flag", 7, {}, {0, 0, 0, 0, 1}, "null", 0},
        {"slide g0", 8, {}, {1}, "SlideTransition", 2},
        {"slide g1", 8, {}, {0, 1}, "SlideTransition", 4},
        {"slide g2", 8, {}, {0, 0, 1}, "SlideTransition", 1},
        {"slide g3", 8, {}, {0, 0, 0, 1}, "SlideTransition", 3},
        {"slide without flags", 8, {}, {}, "null", 0},
        {"custom without a hook", 12, {}, {}, "CrossFadeTransition", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<Transition> t = createTransition(200, 100, *describe(c.kind, c.ints, c.flags), nullptr);
        EXPECT_EQ(classOf(t), c.expected);
        EXPECT_EQ(directionOf(t), c.direction);
        if (c.direction) {
            EXPECT_TRUE(t->extendsLayerEdges);
        }
    }
}

TEST(TransitionFactory, DissolveParameters) {
    struct Case {
        const char* what;
        std::vector<int32_t> ints;
        int32_t columns, rows, seed;
        float spread;
    };
    const Case cases[] = {
        {"as given", {4, 3, 20, 9}, 4, 3, 9, 20},
        {"spread 99", {4, 3, 99, 9}, 4, 3, 9, 99},
        {"spread 100 is the default", {4, 3, 100, 9}, 4, 3, 9, dissolveDefaultSpread},
        {"negative spread is none", {4, 3, -40, 9}, 4, 3, 9, 0},
        {"missing entries read 0", {}, 0, 0, 0, 0},
        {"short descriptor", {6}, 6, 0, 0, 0},
        {"counts below 0 and past the cap", {-3, 5000, 10, -1}, 0, dissolveMaxCellCount, -1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<Transition> t = createTransition(200, 100, *describe(1, c.ints), nullptr);
        auto* dissolve = dynamic_cast<RandomDissolveTransition*>(t.get());
        ASSERT_NE(dissolve, nullptr);
        EXPECT_EQ(dissolve->columns(), c.columns);
        EXPECT_EQ(dissolve->rows(), c.rows);
        EXPECT_EQ(dissolve->seed(), c.seed);
        EXPECT_EQ(dissolve->spread, c.spread);
    }
}

struct HookCall {
    RefCountedObject* argument = nullptr;
    RefCountedObject* customData = nullptr;
    int count = 0;
    bool answerNull = false;
};
HookCall hookCall;

Ref<Transition> recordingHook(RefCountedObject* argument, RefCountedObject* customData) {
    hookCall.argument = argument;
    hookCall.customData = customData;
    ++hookCall.count;
    if (hookCall.answerNull) return nullptr;
    return makeRef<SlideTransition>(slideFromTop);
}

class CustomHookScope {
public:
    CustomHookScope() {
        hookCall = HookCall{};
        customTransitionHook = recordingHook;
    }
    ~CustomHookScope() { customTransitionHook = nullptr; }
};

TEST(TransitionFactory, CustomKindAsksTheHook) {
    CustomHookScope scope;
    auto content = makeRef<CrossFadeTransition>();
    Ref<TransitionDescriptor> d = describe(12);
    d->customData = makeRef<TransitionDescriptor>();
    const Ref<Transition> t = createTransition(10, 10, *d, content.get());
    EXPECT_EQ(classOf(t), "SlideTransition");
    EXPECT_EQ(hookCall.count, 1);
    EXPECT_EQ(hookCall.argument, content.get());
    EXPECT_EQ(hookCall.customData, d->customData.get());

    hookCall.answerNull = true;
    EXPECT_EQ(classOf(createTransition(10, 10, *d, content.get())), "null");
    // Only kind 12 asks.
    EXPECT_EQ(classOf(createTransition(10, 10, *describe(2), content.get())), "CrossFadeTransition");
    EXPECT_EQ(hookCall.count, 2);
}

TEST(TransitionFactory, ForRectLaysTheEffectOut) {
    EXPECT_FALSE(createTransitionForRect(Rect{0, 0, 200, 100}, nullptr, 1.0, 0.05, nullptr));
    const Ref<Transition> t = createTransitionForRect(Rect{30, 40, 230, 140}, describe(2).get(), 2.5, 0.05, nullptr);
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t->featherWidth(), 10.0f);
    EXPECT_EQ(t->duration(), 2.5f);
    EXPECT_EQ(t->rect().left, 30);
    EXPECT_EQ(t->rect().bottom, 140);
    EXPECT_EQ(t->progress(), 0.0f);
    EXPECT_TRUE(t->isCrossFade);
    // A known kind without its selecting flags gives nothing to lay out.
    EXPECT_FALSE(createTransitionForRect(Rect{0, 0, 200, 100}, describe(7).get(), 1.0, 0.05, nullptr));
}

} // namespace
} // namespace zt
