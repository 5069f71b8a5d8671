/*
 * Draws the grid cells shifted by the fraction of the run that has passed.
 */
#include "gpu/transitions/push_transition.h"

#include "gpu/transitions/slide_transition.h"

namespace zt {

PushTransition::PushTransition(int32_t direction)
    : direction_(checkedSlideDirection(direction)) {
    extendsLayerEdges = true;
}

void PushTransition::render(GridMesh& mesh) {
    drawShiftedCells(mesh, direction_, fraction());
}

// Direction 3 becomes (2 ^ 1) + 1 = 4, which holds only for directions in 1..4.
void PushTransition::reverse() {
    setProgress(duration() - progress());
    // 1 <-> 2 and 3 <-> 4.
    direction_ = ((direction_ - 1) ^ 1) + 1;
}

} // namespace zt
