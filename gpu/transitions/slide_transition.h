#pragma once
// SlideTransition: the new picture moves in from one side over the old one, cell by cell of the
// mesh. Directions: 1 enters from the left, 2 from the right, 3 from the top, 4 from the bottom.
#include <cstdint>

#include "gpu/transitions/transition.h"

namespace zt {

constexpr int32_t slideFromLeft = 1;
constexpr int32_t slideFromRight = 2;
constexpr int32_t slideFromTop = 3;
constexpr int32_t slideFromBottom = 4;

// The direction, asserted to be one of the four.
int32_t checkedSlideDirection(int32_t direction);

// Draws every visible cell of the mesh moved by the offset of the direction at the fraction:
// just outside the visible area on the entering side at 0, in place at 1. Slide and push share it.
void drawShiftedCells(GridMesh& mesh, int32_t direction, double fraction);

class SlideTransition : public Transition {
public:
    // direction 1..4.
    explicit SlideTransition(int32_t direction);

    void render(GridMesh& mesh) override;

    int32_t direction() const { return direction_; }

private:
    int32_t direction_;
};

} // namespace zt
