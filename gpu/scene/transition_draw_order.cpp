#include "gpu/scene/transition_draw_order.h"

#include "gpu/gpu_constants.h"
#include "gpu/transitions/flips/flip_transition.h"
#include "gpu/transitions/flips/strip_flip_transition.h"
#include "gpu/transitions/push_transition.h"
#include "gpu/transitions/transition.h"

namespace zt {

namespace {

constexpr TransitionDraw oldInLayer{false, true, false};
constexpr TransitionDraw newInLayer{true, true, false};

TransitionDrawOrder order(TransitionDraw first) {
    return {{first, {}}, 1};
}

TransitionDrawOrder order(TransitionDraw first, TransitionDraw second) {
    return {{first, second}, 2};
}

} // namespace

TransitionDrawOrder transitionDrawOrder(const Transition& transition, double t) {
    // Before halfway the flips show the side they start with; after it the other one.
    const bool secondHalf = t >= transitionHalfway;
    const bool old = transition.drawsOldPicture;
    if (dynamic_cast<const FlipTransition*>(&transition)) {
        // drawsOldPicture set turns the new picture first.
        return order(old != secondHalf ? newInLayer : oldInLayer);
    }
    if (dynamic_cast<const StripFlipTransition*>(&transition)) {
        // The picture drawn last lies on top where the strips overlap.
        const bool newLast = old != secondHalf;
        return newLast ? order(oldInLayer, newInLayer) : order(newInLayer, oldInLayer);
    }
    if (!old && dynamic_cast<const PushTransition*>(&transition)) return order({false, true, true}, newInLayer);
    if (old) return order({true, false, false}, oldInLayer);
    return order({false, false, false}, newInLayer);
}

} // namespace zt
