/*
 * Checks how the base class keeps its run, using a cross-fade as a plain carrier. Laying out sets
 * the duration and rate and returns the progress to 0; setProgress then holds the time to the run.
 */
#include "gpu/transitions/transition.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/core/ref.h"
#include "gpu/transitions/cross_fade_transition.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(Transition, ProgressIsHeldToTheRun) {
    auto t = makeRef<CrossFadeTransition>();
    t->setGeometry(Rect{0, 0, 100, 50}, 4.0f, 2.0f);
    EXPECT_EQ(t->rate(), 0.25);
    EXPECT_EQ(t->featherWidth(), 2.0f);
    EXPECT_EQ(t->rect().right, 100);
    struct Case {
        float time;
        float stored;
    };
    // Times are held to 0 to 4, and NaN is stored as 0.
    for (const Case& c :
         {Case{-1.0f, 0.0f}, Case{1.0f, 1.0f}, Case{9.0f, 4.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        t->setProgress(c.time);
        EXPECT_EQ(t->progress(), c.stored) << c.time;
    }
    t->setProgress(3.0f);
    // 3 x the rate 0.25.
    EXPECT_EQ(t->fraction(), 0.75);
    // Laying out again starts the run over.
    t->setGeometry(Rect{0, 0, 100, 50}, 4.0f, 2.0f);
    EXPECT_EQ(t->progress(), 0.0f);
}

TEST(Transition, ZeroOrNegativeDurationKeepsTheFractionAtZero) {
    auto t = makeRef<CrossFadeTransition>();
    for (float duration : {0.0f, -5.0f}) {
        t->setGeometry(Rect{0, 0, 10, 10}, duration, 0);
        // A negative duration is stored as 0 and the rate stays 0, with no division by it.
        EXPECT_EQ(t->duration(), 0.0f);
        EXPECT_EQ(t->rate(), 0.0);
        t->setProgress(3.0f);
        EXPECT_EQ(t->progress(), 0.0f);
        EXPECT_EQ(t->fraction(), 0.0);
    }
}

} // namespace
} // namespace zt
