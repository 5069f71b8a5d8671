/*
 * Checks which pictures a transition draws, in which order and by which route, from its class, its
 * drawsOldPicture flag and the half its time lies in. Each table row makes a fresh transition,
 * sets the flag and asks for the order at 0.25, 0.5 and 0.75. describe() turns the answer into a
 * short text that is compared with the row. No view or device is involved, because the order is
 * computed from the transition alone.
 */
#include "gpu/scene/transition_draw_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/core/ref.h"
#include "gpu/transitions/cross_fade_transition.h"
#include "gpu/transitions/flips/flip_transition.h"
#include "gpu/transitions/flips/strip_flip_transition.h"
#include "gpu/transitions/push_transition.h"
#include "gpu/transitions/slide_transition.h"

namespace zt {
namespace {

// "L new" through the layer, "D old" plainly, "R old" through the reversed push.
std::string describe(const TransitionDrawOrder& order) {
    std::string text;
    // Only the first count entries are read; the order of the text is the order of drawing.
    for (int32_t i = 0; i < order.count; ++i) {
        const TransitionDraw& draw = order.draws[static_cast<size_t>(i)];
        if (!text.empty()) text += "; ";
        // The reversed push is tested first, so a draw with that mark reads "R" whether or not it
        // also goes through the layer.
        text += draw.reversedPush ? "R " : draw.throughLayer ? "L " : "D ";
        text += draw.newPicture ? "new" : "old";
    }
    return text;
}

using Maker = std::function<Ref<Transition>()>;

Ref<Transition> flip() {
    return makeRef<FlipTransition>(1, 0.5f, false, false);
}
Ref<Transition> stripFlip() {
    return makeRef<StripFlipTransition>(1, 0.5f, 0.5f, 10.0f);
}
Ref<Transition> push() {
    return makeRef<PushTransition>(1);
}
Ref<Transition> slide() {
    return makeRef<SlideTransition>(1);
}
Ref<Transition> crossFade() {
    return makeRef<CrossFadeTransition>();
}

TEST(TransitionDrawOrder, FollowsTheTableByClassFlagAndHalf) {
    struct Row {
        const char* name;
        Maker make;
        bool drawsOld;
        // Below, at and above the halfway point.
        std::string below, at, above;
    };
    // The "at" column equals "above" in each row, so 0.5 belongs to the second half. Only the
    // flips and strip flips change there.
    const Row rows[] = {
        {"flip, old", flip, true, "L new", "L old", "L old"},
        {"flip, new", flip, false, "L old", "L new", "L new"},
        {"strip flip, old", stripFlip, true, "L old; L new", "L new; L old", "L new; L old"},
        {"strip flip, new", stripFlip, false, "L new; L old", "L old; L new", "L old; L new"},
        {"push, new", push, false, "R old; L new", "R old; L new", "R old; L new"},
        // A push that draws the old picture is any other transition.
        {"push, old", push, true, "D new; L old", "D new; L old", "D new; L old"},
        {"slide, old", slide, true, "D new; L old", "D new; L old", "D new; L old"},
        {"slide, new", slide, false, "D old; L new", "D old; L new", "D old; L new"},
        {"cross-fade, new", crossFade, false, "D old; L new", "D old; L new", "D old; L new"},
    };
    for (const Row& row : rows) {
        // One transition serves all three times, so asking for an order must not change it.
        const Ref<Transition> transition = row.make();
        transition->drawsOldPicture = row.drawsOld;
        EXPECT_EQ(describe(transitionDrawOrder(*transition, 0.25)), row.below) << row.name;
        EXPECT_EQ(describe(transitionDrawOrder(*transition, 0.5)), row.at) << row.name;
        EXPECT_EQ(describe(transitionDrawOrder(*transition, 0.75)), row.above) << row.name;
    }
}

} // namespace
} // namespace zt
