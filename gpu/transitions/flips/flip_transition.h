#pragma once
// FlipTransition: the picture turns half a turn about the centre axis of the mesh, vertical or
// horizontal, over the backdrop; the scene view shows the old picture until the quarter turn and
// the new one after it. Directions 1 and 2 turn about the vertical axis, one way and the other,
// 3 and 4 about the horizontal axis; 5 to 8 are the same turns of the page's back side, which
// swings through the screen plane instead of staying behind it.
#include <cstdint>

#include "gpu/transitions/transition.h"

namespace zt {

constexpr int32_t flipBackSideOffset = 4;
constexpr int32_t flipDirectionCount = 8;

class FlipTransition : public Transition {
public:
    // direction 1..4, moved to 5..8 with backSide; a direction outside 1..8 then asserts.
    // depthFactor scales how far the edges leave the screen plane; eased makes the turn start and
    // end slowly.
    FlipTransition(int32_t direction, float depthFactor, bool backSide, bool eased);

    void render(GridMesh& mesh) override;

    int32_t direction() const { return direction_; }
    float depthFactor() const { return depthFactor_; }
    bool eased() const { return eased_; }

private:
    int32_t direction_;
    bool eased_;
    float depthFactor_;
};

} // namespace zt
