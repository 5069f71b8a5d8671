/*
 * Checks how a descriptor's kind, flags and number lists become a transition: which class is made,
 * with which settings, and when the answer is null. Tables of cases feed descriptors to the
 * factory, and the result is compared first by class name and then, after a cast, by the settings
 * of that class. Later tests cover the custom hook, which is global state held in place by a scope
 * object, and the variant that also lays the effect out in a rectangle.
 */
#include "gpu/transitions/transition_factory.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "gpu/transitions/cross_fade_transition.h"
#include "gpu/transitions/flips/flip_transition.h"
#include "gpu/transitions/flips/strip_flip_transition.h"
#include "gpu/transitions/push_transition.h"
#include "gpu/transitions/random_dissolve_transition.h"
#include "gpu/transitions/shapes/fold_transition_3d.h"
#include "gpu/transitions/shapes/shape_transition_3d.h"
#include "gpu/transitions/slide_transition.h"
#include "gpu/transitions/transition_constants.h"
#include "gpu/transitions/wipes/box_wipe_transition.h"
#include "gpu/transitions/wipes/circle_wipe_transition.h"
#include "gpu/transitions/wipes/diagonal_wipe_transition.h"
#include "gpu/transitions/wipes/diamond_wipe_transition.h"
#include "gpu/transitions/wipes/straight_wipe_transitions.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Lists may be left empty or short: the cases rely on the factory reading them with their length
// in mind, so no padding is added here.
Ref<TransitionDescriptor> describe(int32_t kind, std::vector<int32_t> ints = {}, std::vector<uint8_t> flags = {},
                                   std::vector<float> floats = {}) {
    auto d = makeRef<TransitionDescriptor>();
    d->kind = kind;
    d->intParams = std::move(ints);
    d->flags = std::move(flags);
    d->floatParams = std::move(floats);
    return d;
}

// The flags with the listed ones set.
std::vector<uint8_t> flagsSet(std::initializer_list<int> set) {
    // Twelve entries, g0 to g11; a listed index past 11 would write outside the vector.
    std::vector<uint8_t> flags(12, 0);
    for (const int i : set) flags[i] = 1;
    return flags;
}

// A missing transition gets a name of its own, so one expected column in a table covers both
// classes and null.
std::string classOf(const Ref<Transition>& t) {
    return t ? t->className() : "null";
}

// 0 stands for an effect without a direction, and for null: dynamic_cast of a null pointer gives
// null, so both tests fall through.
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
    // Push and slide share one mapping: g0 to g3 give directions 2, 4, 1 and 3. The lowest set
    // flag wins, so {0, 1, 1, 1} gives 4. A set g4 selects nothing and the result is null, whereas
    // a kind outside the known ones, such as 13 or -7, falls back to a cross-fade.
    const Case cases[] = {
        {"kind 0", 0, {}, {}, "CrossFadeTransition", 0},
        {"kind 13", 13, {}, {}, "CrossFadeTransition", 0},
        {"negative kind", -7, {}, {}, "CrossFadeTransition", 0},
        {"cross-fade", 2, {}, {}, "CrossFadeTransition", 0},
        {"dissolve", 1, {4, 3, 20, 9}, {}, "RandomDissolveTransition", 0},
        {"page curl", 9, {}, {}, "PageCurlTransition", 0},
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
        // Rows with a direction are the push and slide ones, whose moved picture needs the layer's
        // edges extended.
        if (c.direction) {
            EXPECT_TRUE(t->extendsLayerEdges);
        }
    }
}

TEST(TransitionFactory, WipeKinds) {
    constexpr float c = centreFraction;
    // Marks rows that expect a wipe other than a diagonal; the else branch below checks it, so a
    // diagonal row that yields another class fails.
    constexpr int none = -1;
    struct Case {
        const char* what;
        int32_t kind;
        std::vector<int32_t> ints;
        std::vector<uint8_t> flags;
        const char* expected;
        bool drawsOld;
        // The straight and centre wipes' origin fractions.
        float x, y;
        // The diagonal's mode and slant.
        int mode;
        bool mirrored;
    };
    // Percentages are divided by 100 without being held to the rectangle: 150 gives 1.5 and -20
    // gives -0.2, while missing ones read 0. An edge wipe starts opposite to its motion, so "up"
    // has its origin at y = 1 and "left" at x = 1. Diagonal rows expect the origin 0, 0 and are
    // told apart by mode and mirroring.
    const Case cases[] = {
        // Centre reveals: the centre in percent of the size; g0 closes.
        {"circle", 4, {30, 70}, {0, 0, 1}, "CircleWipeTransition", false, 0.3f, 0.7f, none, false},
        {"closing circle", 4, {50, 50}, {1, 0, 1}, "CircleWipeTransition", true, 0.5f, 0.5f, none, false},
        {"diamond", 4, {10, 20}, {0, 0, 0, 1}, "DiamondWipeTransition", false, 0.1f, 0.2f, none, false},
        {"closing box", 4, {150, -20}, {1, 0, 0, 0, 1}, "BoxWipeTransition", true, 1.5f, -0.2f, none, false},
        {"circle before diamond", 4, {}, {0, 0, 1, 1}, "CircleWipeTransition", false, 0, 0, none, false},
        {"diamond before box", 4, {}, {0, 0, 0, 1, 1}, "DiamondWipeTransition", false, 0, 0, none, false},
        {"only g0", 4, {50, 50}, {1}, "null", false, 0, 0, none, false},
        {"centre reveal without flags", 4, {50, 50}, {}, "null", false, 0, 0, none, false},
        // Splits: g0..g3 close towards the middle, g4..g7 open from it.
        {"g0", 5, {}, {1}, "HorizontalWipeTransition", true, c, c, none, false},
        {"g1", 5, {}, {0, 1}, "VerticalWipeTransition", true, c, c, none, false},
        {"g2", 5, {}, {0, 0, 1}, "DiagonalWipeTransition", true, 0, 0, diagonalBothWays, false},
        {"g3", 5, {}, {0, 0, 0, 1}, "DiagonalWipeTransition", true, 0, 0, diagonalBothWays, true},
        {"g4", 5, {}, {0, 0, 0, 0, 1}, "HorizontalWipeTransition", false, c, c, none, false},
        {"g5", 5, {}, {0, 0, 0, 0, 0, 1}, "VerticalWipeTransition", false, c, c, none, false},
        {"g6", 5, {}, {0, 0, 0, 0, 0, 0, 1}, "DiagonalWipeTransition", false, 0, 0, diagonalBothWays, false},
        {"g7", 5, {}, {0, 0, 0, 0, 0, 0, 0, 1}, "DiagonalWipeTransition", false, 0, 0, diagonalBothWays, true},
        {"split: the first set flag decides", 5, {}, {0, 1, 1}, "VerticalWipeTransition", true, c, c, none, false},
        {"split without flags", 5, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1}, "null", false, 0, 0, none, false},
        // Edge and corner wipes: the directions of motion in reading order.
        {"up-left", 6, {}, {1}, "DiagonalWipeTransition", false, 0, 0, diagonalBackward, false},
        {"up", 6, {}, {0, 1}, "VerticalWipeTransition", false, c, 1, none, false},
        {"up-right", 6, {}, {0, 0, 1}, "DiagonalWipeTransition", false, 0, 0, diagonalForward, true},
        {"left", 6, {}, {0, 0, 0, 1}, "HorizontalWipeTransition", false, 1, c, none, false},
        {"right", 6, {}, {0, 0, 0, 0, 1}, "HorizontalWipeTransition", false, 0, c, none, false},
        {"down-left", 6, {}, {0, 0, 0, 0, 0, 1}, "DiagonalWipeTransition", false, 0, 0, diagonalBackward, true},
        {"down", 6, {}, {0, 0, 0, 0, 0, 0, 1}, "VerticalWipeTransition", false, c, 0, none, false},
        {"down-right", 6, {}, {0, 0, 0, 0, 0, 0, 0, 1}, "DiagonalWipeTransition", false, 0, 0, diagonalForward, false},
        {"edge wipe without flags", 6, {}, {}, "null", false, 0, 0, none, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Ref<Transition> t = createTransition(200, 100, *describe(k.kind, k.ints, k.flags), nullptr);
        // Stops the whole test on a wrong class, since the checks below would otherwise read
        // settings that do not fit the row.
        ASSERT_EQ(classOf(t), k.expected);
        // A null that was expected has already passed the name check, and there is nothing further
        // to read from it.
        if (!t) continue;
        EXPECT_EQ(t->drawsOldPicture, k.drawsOld);
        EXPECT_FALSE(t->extendsLayerEdges);
        auto* wipe = dynamic_cast<WipeTransition*>(t.get());
        ASSERT_NE(wipe, nullptr);
        EXPECT_FLOAT_EQ(wipe->originFraction().x, k.x);
        EXPECT_FLOAT_EQ(wipe->originFraction().y, k.y);
        if (auto* diagonal = dynamic_cast<DiagonalWipeTransition*>(wipe)) {
            EXPECT_EQ(diagonal->mode(), k.mode);
            EXPECT_EQ(diagonal->mirrored(), k.mirrored);
        } else {
            EXPECT_EQ(k.mode, none);
        }
    }
}

TEST(TransitionFactory, ShapeKinds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> flags;
        const char* expected;
        // The shape's variant after the old-picture offset is taken off.
        int32_t variant;
        bool drawsOld;
    };
    // The flags do not map to variants in order, g2 giving 8 and g3 giving 1, so each pair is
    // spelled out. g1 selects no shape by itself: it makes a shape draw the old picture, or
    // mirrors the fold. g6 is looked at before the rest, which is why it beats the lower g2; among
    // the others the lowest index wins, as {10, 4, 9} giving g4's variant 5 shows.
    const Case cases[] = {
        {"g6: the fold", flagsSet({6}), "FoldTransition3D", 0, false},
        {"g6 wins over g2", flagsSet({6, 2}), "FoldTransition3D", 0, false},
        {"g6 with g1: mirrored fold", flagsSet({6, 1}), "FoldTransition3D", 0, false},
        {"g2", flagsSet({2}), "ShapeTransition3D", 8, false},
        {"g3", flagsSet({3}), "ShapeTransition3D", 1, false},
        {"g4", flagsSet({4}), "ShapeTransition3D", 5, false},
        {"g5", flagsSet({5}), "ShapeTransition3D", 4, false},
        {"g7", flagsSet({7}), "ShapeTransition3D", 2, false},
        {"g8", flagsSet({8}), "ShapeTransition3D", 7, false},
        {"g9", flagsSet({9}), "ShapeTransition3D", 3, false},
        {"g10", flagsSet({10}), "ShapeTransition3D", 6, false},
        {"g1 and g3: shape 1 with the old picture", flagsSet({1, 3}), "ShapeTransition3D", 1, true},
        {"g1 and g5", flagsSet({1, 5}), "ShapeTransition3D", 4, true},
        {"the first set flag decides", flagsSet({10, 4, 9}), "ShapeTransition3D", 5, false},
        {"no selecting flag", flagsSet({0, 1, 11}), "null", 0, false},
        {"no flags", {}, "null", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<Transition> t = createTransition(200, 100, *describe(3, {}, c.flags, {0.4f}), nullptr);
        ASSERT_EQ(classOf(t), c.expected);
        if (!t) continue;
        EXPECT_EQ(t->drawsOldPicture, c.drawsOld);
        EXPECT_FALSE(t->extendsLayerEdges);
        if (auto* fold = dynamic_cast<FoldTransition3D*>(t.get())) {
            EXPECT_EQ(fold->foldFraction().x, centreFraction);
            EXPECT_EQ(fold->foldFraction().y, centreFraction);
            // Indexing the flags is in range here because the rows that expect a fold build theirs
            // with flagsSet, twelve entries long. The row with the empty list expects null and has
            // left the loop body by now.
            EXPECT_EQ(fold->mirrored(), c.flags[1] != 0);
            continue;
        }
        auto* shape = dynamic_cast<ShapeTransition3D*>(t.get());
        ASSERT_NE(shape, nullptr);
        // The offset for the old picture must be gone from the variant: g1 with g3 reads 1, the
        // same as g3 alone, and the difference shows in drawsOldPicture.
        EXPECT_EQ(shape->variant(), c.variant);
        // (w + h) x c x f0.
        EXPECT_FLOAT_EQ(shape->size(), 300 * centreFraction * 0.4f);
    }
}

TEST(TransitionFactory, FlipKinds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> flags;
        int32_t direction;
        bool eased;
    };
    // g0 to g3 choose the direction as for push and slide. g4 adds 4 to it for the back side, so
    // g0 with g4 gives 2 + 4 = 6, and g5 turns easing on. Neither selects a direction, so the two
    // together give null.
    const Case cases[] = {
        {"g0", flagsSet({0}), 2, false},
        {"g1", flagsSet({1}), 4, false},
        {"g2", flagsSet({2}), 1, false},
        {"g3", flagsSet({3}), 3, false},
        {"g4: the back side", flagsSet({0, 4}), 6, false},
        {"g5: eased", flagsSet({3, 5}), 3, true},
        {"back side and eased", flagsSet({2, 4, 5}), 5, true},
        {"the first set flag decides", flagsSet({1, 2}), 4, false},
        {"no direction", flagsSet({4, 5}), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<Transition> flip = createTransition(200, 100, *describe(10, {}, c.flags, {0.7f, 3, 4}), nullptr);
        // The strip flip gets the same flags but reads its floats differently: depth factor,
        // slide, then the tilt in degrees.
        const Ref<Transition> strip =
            createTransition(200, 100, *describe(11, {}, c.flags, {0.7f, 0.25f, 90}), nullptr);
        if (!c.direction) {
            EXPECT_EQ(classOf(flip), "null");
            EXPECT_EQ(classOf(strip), "null");
            continue;
        }
        ASSERT_EQ(classOf(flip), "FlipTransition");
        // The static cast relies on the class name asserted just above; moving it before that
        // check would make a wrong class undefined behaviour instead of a failed test.
        auto* f = static_cast<FlipTransition*>(flip.get());
        EXPECT_EQ(f->direction(), c.direction);
        EXPECT_EQ(f->depthFactor(), 0.7f);
        EXPECT_EQ(f->eased(), c.eased);
        EXPECT_TRUE(f->extendsLayerEdges);
        ASSERT_EQ(classOf(strip), "StripFlipTransition");
        // The expected direction is brought back into 1 to 4: 6 becomes (6 - 1) % 4 + 1 = 2, while
        // 3 stays (3 - 1) % 4 + 1 = 3.
        auto* s = static_cast<StripFlipTransition*>(strip.get());
        // The strip flip has no back side: g4 and g5 leave it alone.
        EXPECT_EQ(s->direction(), (c.direction - 1) % 4 + 1);
        EXPECT_EQ(s->depthFactor(), 0.7f);
        EXPECT_EQ(s->slide(), 0.25f);
        // 90 degrees in the descriptor are kept as radians, pi / 2.
        EXPECT_FLOAT_EQ(s->tiltAngle(), static_cast<float>(std::numbers::pi / 2));
        EXPECT_TRUE(s->extendsLayerEdges);
    }
}

TEST(TransitionFactory, DissolveParameters) {
    struct Case {
        const char* what;
        std::vector<int32_t> ints;
        int32_t columns, rows, seed;
        float spread;
    };
    // The integers are columns, rows, spread and seed, in that order, while the expected columns
    // put the seed before the spread. A spread of 100 is replaced by the default although 99
    // passes unchanged, and a negative one becomes 0. Counts are held between 0 and the cap, so -3
    // gives 0 and 5000 gives the cap; the seed keeps its sign.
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
        // The cast gives null for a null transition as well as for another class, so this one
        // check covers both before the pointer is used.
        ASSERT_NE(dissolve, nullptr);
        EXPECT_EQ(dissolve->columns(), c.columns);
        EXPECT_EQ(dissolve->rows(), c.rows);
        EXPECT_EQ(dissolve->seed(), c.seed);
        EXPECT_EQ(dissolve->spread, c.spread);
    }
}

// What the hook was last asked with, and how it should answer. The pointers own nothing and serve
// to compare identities; after a test they may point to objects that are gone, so they must not be
// followed.
struct HookCall {
    RefCountedObject* argument = nullptr;
    RefCountedObject* customData = nullptr;
    int count = 0;
    bool answerNull = false;
};
// Global because the hook is a free function and has no object of its own to record into.
HookCall hookCall;

Ref<Transition> recordingHook(RefCountedObject* argument, RefCountedObject* customData) {
    hookCall.argument = argument;
    hookCall.customData = customData;
    // Counted before the null answer is given, so a call that yields nothing still shows in the
    // count.
    ++hookCall.count;
    if (hookCall.answerNull) return nullptr;
    return makeRef<SlideTransition>(slideFromTop);
}

// Installs the recording hook for the length of a test. The hook is shared by the whole program,
// so the destructor takes it out even when an ASSERT returns early; left in place it would break
// the case that expects a cross-fade for kind 12 without a hook.
class CustomHookScope {
public:
    CustomHookScope() {
        // Clears the count and the null answer that an earlier scope may have left.
        hookCall = HookCall{};
        customTransitionHook = recordingHook;
    }
    ~CustomHookScope() { customTransitionHook = nullptr; }
};

TEST(TransitionFactory, CustomKindAsksTheHook) {
    CustomHookScope scope;
    auto content = makeRef<CrossFadeTransition>();
    Ref<TransitionDescriptor> d = describe(12);
    // Any counted object will do as custom data; a separate one keeps it from being mistaken for
    // the content passed as the argument.
    d->customData = makeRef<TransitionDescriptor>();
    const Ref<Transition> t = createTransition(10, 10, *d, content.get());
    // The hook's slide comes back as it is, which a cross-fade fallback could not imitate.
    EXPECT_EQ(classOf(t), "SlideTransition");
    EXPECT_EQ(hookCall.count, 1);
    EXPECT_EQ(hookCall.argument, content.get());
    EXPECT_EQ(hookCall.customData, d->customData.get());

    hookCall.answerNull = true;
    // With a hook installed, its null is final: the cross-fade stands in when there is no hook,
    // not when the hook declines.
    EXPECT_EQ(classOf(createTransition(10, 10, *d, content.get())), "null");
    // Only kind 12 asks.
    EXPECT_EQ(classOf(createTransition(10, 10, *describe(2), content.get())), "CrossFadeTransition");
    // Two calls for kind 12, and none added by the kind 2 request above.
    EXPECT_EQ(hookCall.count, 2);
}

TEST(TransitionFactory, ForRectLaysTheEffectOut) {
    // Without a descriptor there is no transition, and the result is null.
    EXPECT_FALSE(createTransitionForRect(Rect{0, 0, 200, 100}, nullptr, 1.0, 0.05, nullptr));
    const Ref<Transition> t = createTransitionForRect(Rect{30, 40, 230, 140}, describe(2).get(), 2.5, 0.05, nullptr);
    ASSERT_TRUE(t);
    // The feather is 0.05 of 200, the rectangle's width and longer side; its height of 100 would
    // give 5. The rectangle starts at (30, 40), so taking the right edge 230 for the width would
    // give 11.5.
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
