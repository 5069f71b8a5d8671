#pragma once
// Which pictures a transition frame draws, in which order, and how: the scene view draws one
// plainly and the other through the transition's layer, or (the flips) each through the layer in
// an order that changes halfway through the run. Kept apart from the drawing so that the order
// can be read and tested as the table it is.
#include <array>
#include <cstdint>

namespace zt {

class Transition;

struct TransitionDraw {
    // The new picture (under the content-centred placement), else the old one (under the item's
    // placement).
    bool newPicture = false;
    // Into the layer and drawn through the transition, else drawn plainly.
    bool throughLayer = false;
    // The push is reversed around the layer's drawing, so that the old picture leaves the way the
    // new one comes in.
    bool reversedPush = false;
};

struct TransitionDrawOrder {
    std::array<TransitionDraw, 2> draws{};
    int32_t count = 0;
};

// The draws of a frame at progress fraction t (progress times rate) of a transition that draws
// through the layer (not a texture-pair transition).
TransitionDrawOrder transitionDrawOrder(const Transition& transition, double t);

} // namespace zt
