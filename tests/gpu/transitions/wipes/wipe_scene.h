#pragma once
// What the wipe tests share beyond the recording mesh: the centre reveals' distances.
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/ref.h"
#include "gpu/mesh/grid_cell.h"
#include "gpu/transitions/wipes/wipe_transition.h"
#include "tests/gpu/support/recording_mesh.h"

namespace zt::test {

// An origin and the distances a centre reveal works out for it over 200 x 100 with feather 10.
struct ReachCase {
    const char* what;
    float x, y;
    float minDistance, reach;
};

template <typename Wipe> void expectReaches(std::span<const ReachCase> cases) {
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto wipe = makeRef<Wipe>(c.x, c.y);
        layOut(*wipe, Rect{0, 0, 200, 100}, 10);
        EXPECT_FLOAT_EQ(wipe->minDistance(), c.minDistance);
        EXPECT_FLOAT_EQ(wipe->reach(), c.reach);
    }
}

} // namespace zt::test
