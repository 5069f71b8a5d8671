#include "gpu/transitions/transition_factory.h"

#include "gpu/transitions/cross_fade_transition.h"
#include "gpu/transitions/push_transition.h"
#include "gpu/transitions/random_dissolve_transition.h"
#include "gpu/transitions/slide_transition.h"
#include "gpu/transitions/transition_constants.h"

namespace zt {

CustomTransitionHook customTransitionHook = nullptr;

namespace {

// What every kind's maker reads. The size matters only to effects whose parameters scale with
// the rectangle.
struct TransitionRequest {
    int32_t width;
    int32_t height;
    const TransitionDescriptor& descriptor;
    RefCountedObject* hookArgument;
};

Ref<Transition> makeCrossFade(const TransitionRequest&) {
    return makeRef<CrossFadeTransition>();
}

Ref<Transition> makeRandomDissolve(const TransitionRequest& request) {
    const TransitionDescriptor& d = request.descriptor;
    auto dissolve = makeRef<RandomDissolveTransition>(d.intParam(0), d.intParam(1), d.intParam(3));
    // A negative spread would show cells before the run starts: it counts as none.
    const int32_t spread = d.intParam(2);
    dissolve->spread =
        spread >= dissolveSpreadLimit ? dissolveDefaultSpread : static_cast<float>(spread < 0 ? 0 : spread);
    return dissolve;
}

// The direction of the moving effects from the first set flag of g0..g3; 0 when none is set.
int32_t directionFromFlags(const TransitionDescriptor& d) {
    constexpr int32_t directions[4] = {slideFromRight, slideFromBottom, slideFromLeft, slideFromTop};
    for (int32_t i = 0; i < 4; ++i)
        if (d.flag(i)) return directions[i];
    return 0;
}

Ref<Transition> makePush(const TransitionRequest& request) {
    const int32_t direction = directionFromFlags(request.descriptor);
    return direction ? makeRef<PushTransition>(direction) : nullptr;
}

Ref<Transition> makeSlide(const TransitionRequest& request) {
    const int32_t direction = directionFromFlags(request.descriptor);
    return direction ? makeRef<SlideTransition>(direction) : nullptr;
}

Ref<Transition> makeCustom(const TransitionRequest& request) {
    if (!customTransitionHook) return makeCrossFade(request);
    return customTransitionHook(request.hookArgument, request.descriptor.customData.get());
}

using TransitionMaker = Ref<Transition> (*)(const TransitionRequest&);

// By kind, from 1. The effects still to come stand in as cross-fades.
constexpr TransitionMaker makers[] = {
    makeRandomDissolve, // 1
    makeCrossFade,      // 2
    makeCrossFade,      // 3: the 3D fold and shapes
    makeCrossFade,      // 4: the centre reveals
    makeCrossFade,      // 5: the splits from the middle
    makeCrossFade,      // 6: the edge and corner wipes
    makePush,           // 7
    makeSlide,          // 8
    makeCrossFade,      // 9: the page curl
    makeCrossFade,      // 10: the flip
    makeCrossFade,      // 11: the strip flip
    makeCustom,         // 12
};
constexpr int32_t firstKind = 1;
constexpr int32_t kindCount = static_cast<int32_t>(sizeof(makers) / sizeof(makers[0]));

} // namespace

Ref<Transition> createTransition(int32_t width, int32_t height, const TransitionDescriptor& descriptor,
                                 RefCountedObject* hookArgument) {
    const TransitionRequest request{width, height, descriptor, hookArgument};
    const int32_t index = descriptor.kind - firstKind;
    if (index < 0 || index >= kindCount) return makeCrossFade(request);
    return makers[index](request);
}

Ref<Transition> createTransitionForRect(const Rect& rect, const TransitionDescriptor* descriptor, double duration,
                                        double featherFactor, RefCountedObject* hookArgument) {
    if (!descriptor) return nullptr;
    Ref<Transition> transition = createTransition(rect.width(), rect.height(), *descriptor, hookArgument);
    if (transition)
        transition->setGeometry(rect, static_cast<float>(duration), static_cast<float>(rect.width() * featherFactor));
    return transition;
}

} // namespace zt
