#pragma once
// DiagonalWipeTransition: a front at 45 degrees sweeps the rectangle between its top and bottom
// edges. Distance: the position along the rectangle's top edge, measured from a start line
// through a corner (or, splitting from the middle, through the middle). The origin is the
// rectangle's top left.
#include <cstdint>

#include "gpu/transitions/wipes/wipe_transition.h"

namespace zt {

// What the factory asks for: a split from the middle line both ways (corners 1 and 3 close
// towards it, drawing the old picture) or a sweep from a corner.
constexpr int32_t diagonalFromMiddle = 8;
constexpr int32_t diagonalFromCorner = 10;

// How the front moves: mode 0 forward from the start corner, 2 backward from the far corner,
// 1 both ways from the middle line.
constexpr uint8_t diagonalForward = 0;
constexpr uint8_t diagonalBothWays = 1;
constexpr uint8_t diagonalBackward = 2;

class DiagonalWipeTransition : public WipeTransition {
public:
    // kind diagonalFromMiddle or diagonalFromCorner; corners 1..4 start at the top left, bottom
    // right, bottom left and top right (3 and 4 mirror the slant).
    DiagonalWipeTransition(int32_t kind, int32_t corner);

    uint8_t mode() const { return mode_; }
    bool mirrored() const { return mirrored_; }
    // Where the start line meets the top and the bottom edge, from the left edge.
    float topOffset() const { return topOffset_; }
    float bottomOffset() const { return bottomOffset_; }

protected:
    void computeReach() override;
    void emitBand(float from, float to, float levelFrom, float levelTo, int32_t index) override;

private:
    uint8_t mode_ = diagonalForward;
    bool mirrored_ = false;
    float topOffset_ = 0;
    float bottomOffset_ = 0;
};

} // namespace zt
