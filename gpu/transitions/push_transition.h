#pragma once
// PushTransition: a slide whose old picture is pushed out on the far side as the new one comes
// in. The scene view draws the old picture through the reversed push (reverse, render, reverse
// again), so the old picture leaves the way the new one enters.
#include <cstdint>

#include "gpu/transitions/transition.h"

namespace zt {

class PushTransition : public Transition {
public:
    // direction 1..4, as a slide's.
    explicit PushTransition(int32_t direction);

    void render(GridMesh& mesh) override;
    // Runs the time backwards from the other side: progress := duration - progress, and the
    // direction turns round (1 with 2, 3 with 4). Applied twice it restores the state.
    void reverse();

    int32_t direction() const { return direction_; }

private:
    int32_t direction_;
};

} // namespace zt
