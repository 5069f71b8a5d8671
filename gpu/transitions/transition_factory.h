#pragma once
// Making effects from descriptors. The descriptor's kind selects the effect (the table in
// transition_factory.cpp); a kind the factory does not know gives a cross-fade, and a known
// kind whose selecting flags are all clear gives null.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "gpu/transitions/transition.h"
#include "gpu/transitions/transition_descriptor.h"

namespace zt {

// Makes the effect of kind 12 from the hook argument (the content being drawn) and the
// descriptor's custom data; may answer null. The application shell installs its page
// transition here at start-up.
using CustomTransitionHook = Ref<Transition> (*)(RefCountedObject* hookArgument, RefCountedObject* customData);
extern CustomTransitionHook customTransitionHook;

// The effect of the descriptor for a rectangle of the size, unconfigured; null when the kind's
// selecting flags are all clear or the custom hook answers null.
Ref<Transition> createTransition(int32_t width, int32_t height, const TransitionDescriptor& descriptor,
                                 RefCountedObject* hookArgument);
// createTransition for the rectangle's size, then laid out over it with the duration and a
// feather width of the rectangle's width x featherFactor. Null for a null descriptor. The
// caller sets the placement rectangle.
Ref<Transition> createTransitionForRect(const Rect& rect, const TransitionDescriptor* descriptor, double duration,
                                        double featherFactor, RefCountedObject* hookArgument);

} // namespace zt
