#include "gpu/transitions/wipes/diagonal_wipe_transition.h"

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/core/assert.h"

namespace zt {

DiagonalWipeTransition::DiagonalWipeTransition(int32_t kind, int32_t corner)
    : WipeTransition(0, 0) {
    ZT_ASSERT((kind == diagonalFromMiddle || kind == diagonalFromCorner) && corner >= 1 && corner <= 4,
              "diagonal wipe " + std::to_string(kind) + " from corner " + std::to_string(corner));
    mirrored_ = corner > 2;
    const bool startsOnTheLeft = corner == 1 || corner == 3;
    if (kind == diagonalFromMiddle) {
        mode_ = diagonalBothWays;
        drawsOldPicture = startsOnTheLeft;
    } else {
        mode_ = startsOnTheLeft ? diagonalForward : diagonalBackward;
    }
}

void DiagonalWipeTransition::computeReach() {
    // In 64 bits: a document's rectangle may be as large as int32 allows.
    const int64_t w = rect().width();
    const int64_t h = rect().height();
    const int64_t sweep = w + h;
    const int64_t top = mode_ == diagonalForward ? 0 : mode_ == diagonalBothWays ? sweep / 2 : sweep;
    // From the middle the front runs top back to one corner and sweep - top on to the other;
    // they differ by one when w + h is odd, and the longer one has to be covered.
    const int64_t distance = mode_ == diagonalBothWays ? std::max(top, sweep - top) : sweep;
    setReach(static_cast<float>(distance) + featherWidth());
    topOffset_ = static_cast<float>(top);
    bottomOffset_ = static_cast<float>(top - h);
    if (mirrored_) std::swap(topOffset_, bottomOffset_);
}

void DiagonalWipeTransition::emitBand(float from, float to, float levelFrom, float levelTo, int32_t) {
    const auto left = static_cast<float>(rect().left);
    const auto top = static_cast<float>(rect().top);
    const auto bottom = static_cast<float>(rect().bottom);
    const float atTop = left + topOffset_;
    const float atBottom = left + bottomOffset_;
    if (mode_ != diagonalBackward)
        emitQuadPoints(Vec3{atTop + from, top, levelFrom}, Vec3{atTop + to, top, levelTo},
                       Vec3{atBottom + to, bottom, levelTo}, Vec3{atBottom + from, bottom, levelFrom});
    if (mode_ != diagonalForward)
        emitQuadPoints(Vec3{atTop - to, top, levelTo}, Vec3{atTop - from, top, levelFrom},
                       Vec3{atBottom - from, bottom, levelFrom}, Vec3{atBottom - to, bottom, levelTo});
}

} // namespace zt
