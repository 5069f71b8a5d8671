#include "gpu/transitions/transition_factory.h"

#include <initializer_list>

#include "drawing/geometry/fixed_point.h"
#include "gpu/transitions/cross_fade_transition.h"
#include "gpu/transitions/curl/page_curl_transition.h"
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

// The position in the list of the first flag that is set; -1 when none is.
int32_t firstSetFlag(const TransitionDescriptor& d, std::initializer_list<int32_t> flags) {
    int32_t position = 0;
    for (const int32_t flag : flags) {
        if (d.flag(flag)) return position;
        ++position;
    }
    return -1;
}

// g6: the fold about the centre, mirrored with g1. Otherwise a shape whose variant comes from
// the first set flag of g2, g3, g4, g5, g7, g8, g9, g10; g1 makes it take the old picture away.
Ref<Transition> makeShape3D(const TransitionRequest& request) {
    constexpr float c = centreFraction;
    const TransitionDescriptor& d = request.descriptor;
    const bool mirrored = d.flag(1);
    if (d.flag(6)) return makeRef<FoldTransition3D>(c, c, mirrored);
    constexpr int32_t variants[8] = {8, 1, 5, 4, 2, 7, 3, 6};
    const int32_t position = firstSetFlag(d, {2, 3, 4, 5, 7, 8, 9, 10});
    if (position < 0) return nullptr;
    const auto size = static_cast<float>((request.width + static_cast<double>(request.height)) * c * d.floatParam(0));
    return makeRef<ShapeTransition3D>(variants[position] + (mirrored ? shapeVariantCount : 0), size);
}

Ref<Transition> makeFlip(const TransitionRequest& request) {
    const TransitionDescriptor& d = request.descriptor;
    const int32_t direction = directionFromFlags(d);
    return direction ? makeRef<FlipTransition>(direction, d.floatParam(0), d.flag(4), d.flag(5)) : nullptr;
}

Ref<Transition> makeStripFlip(const TransitionRequest& request) {
    const TransitionDescriptor& d = request.descriptor;
    const int32_t direction = directionFromFlags(d);
    return direction ? makeRef<StripFlipTransition>(direction, d.floatParam(0), d.floatParam(1), d.floatParam(2))
                     : nullptr;
}

template <typename Wipe> Ref<Transition> makeWipe(float xFraction, float yFraction, bool drawsOld) {
    auto wipe = makeRef<Wipe>(xFraction, yFraction);
    wipe->drawsOldPicture = drawsOld;
    return wipe;
}

Ref<Transition> makeCentreReveal(const TransitionRequest& request) {
    const TransitionDescriptor& d = request.descriptor;
    const float x = static_cast<float>(d.intParam(0)) * centrePercentFactor;
    const float y = static_cast<float>(d.intParam(1)) * centrePercentFactor;
    const bool closing = d.flag(0);
    switch (firstSetFlag(d, {2, 3, 4})) {
    case 0:
        return makeRef<CircleWipeTransition>(x, y, closing);
    case 1:
        return makeWipe<DiamondWipeTransition>(x, y, closing);
    case 2:
        return makeWipe<BoxWipeTransition>(x, y, closing);
    default:
        return nullptr;
    }
}

// g0..g3 close towards the middle, g4..g7 open from it; each group horizontal, vertical,
// diagonal and mirrored diagonal.
Ref<Transition> makeSplit(const TransitionRequest& request) {
    constexpr float c = centreFraction;
    switch (firstSetFlag(request.descriptor, {0, 1, 2, 3, 4, 5, 6, 7})) {
    case 0:
        return makeWipe<HorizontalWipeTransition>(c, c, true);
    case 1:
        return makeWipe<VerticalWipeTransition>(c, c, true);
    case 2:
        return makeRef<DiagonalWipeTransition>(diagonalFromMiddle, 1);
    case 3:
        return makeRef<DiagonalWipeTransition>(diagonalFromMiddle, 3);
    case 4:
        return makeWipe<HorizontalWipeTransition>(c, c, false);
    case 5:
        return makeWipe<VerticalWipeTransition>(c, c, false);
    case 6:
        return makeRef<DiagonalWipeTransition>(diagonalFromMiddle, 2);
    case 7:
        return makeRef<DiagonalWipeTransition>(diagonalFromMiddle, 4);
    default:
        return nullptr;
    }
}

// g0..g7 are the directions of motion in reading order: up-left, up, up-right, left, right,
// down-left, down, down-right. A wipe moving up-left starts at the bottom-right corner.
Ref<Transition> makeEdgeWipe(const TransitionRequest& request) {
    constexpr float c = centreFraction;
    switch (firstSetFlag(request.descriptor, {0, 1, 2, 3, 4, 5, 6, 7})) {
    case 0:
        return makeRef<DiagonalWipeTransition>(diagonalFromCorner, 2);
    case 1:
        return makeWipe<VerticalWipeTransition>(c, farEdgeFraction, false);
    case 2:
        return makeRef<DiagonalWipeTransition>(diagonalFromCorner, 3);
    case 3:
        return makeWipe<HorizontalWipeTransition>(farEdgeFraction, c, false);
    case 4:
        return makeWipe<HorizontalWipeTransition>(nearEdgeFraction, c, false);
    case 5:
        return makeRef<DiagonalWipeTransition>(diagonalFromCorner, 4);
    case 6:
        return makeWipe<VerticalWipeTransition>(c, nearEdgeFraction, false);
    case 7:
        return makeRef<DiagonalWipeTransition>(diagonalFromCorner, 1);
    default:
        return nullptr;
    }
}

// Always made. g2, g4, g7 and g9 curl from a corner; the first set flag of g2..g9 gives the
// direction (1 when none is set), and g1 adds 4 to roll the old picture away.
Ref<Transition> makePageCurl(const TransitionRequest& request) {
    const TransitionDescriptor& d = request.descriptor;
    constexpr int32_t directions[8] = {3, 4, 4, 3, 1, 2, 2, 1};
    const int32_t first = firstSetFlag(d, {2, 3, 4, 5, 6, 7, 8, 9});
    const int32_t direction = (first < 0 ? 1 : directions[first]) + (d.flag(1) ? 4 : 0);
    const bool corner = d.flag(2) || d.flag(4) || d.flag(7) || d.flag(9);
    auto curl = makeRef<PageCurlTransition>(corner ? pageCurlFromCorner : pageCurlFromEdge, direction);
    curl->narrow = d.intParam(0) == 1;
    curl->curlSize = truncateToInt32(static_cast<double>(request.width) * d.floatParam(0));
    curl->solidBack = d.flag(10);
    curl->backColour = rgbTripleFromColorRef(static_cast<uint32_t>(d.intParam(1)));
    curl->stripOption = d.flag(11);
    curl->stripParameter = d.floatParam(1);
    return curl;
}

Ref<Transition> makeCustom(const TransitionRequest& request) {
    if (!customTransitionHook) return makeCrossFade(request);
    return customTransitionHook(request.hookArgument, request.descriptor.customData.get());
}

using TransitionMaker = Ref<Transition> (*)(const TransitionRequest&);

// By kind, from 1.
constexpr TransitionMaker makers[] = {
    makeRandomDissolve, // 1
    makeCrossFade,      // 2
    makeShape3D,        // 3
    makeCentreReveal,   // 4
    makeSplit,          // 5
    makeEdgeWipe,       // 6
    makePush,           // 7
    makeSlide,          // 8
    makePageCurl,       // 9
    makeFlip,           // 10
    makeStripFlip,      // 11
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
