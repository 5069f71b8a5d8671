#include "host/winsys/rectangles.h"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr RECT zero{0, 0, 0, 0};

TEST(Rectangles, IntersectAndUniteByTheEmptinessRule) {
    struct Case {
        RECT a, b;
        BOOL meets;
        RECT intersection;
        RECT united;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}, {0, 0, 20, 20}},
        // Touching edges share nothing: right and bottom are exclusive.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, zero, {0, 0, 20, 10}},
        {{-30, -30, -10, -10}, {0, 0, 5, 5}, FALSE, zero, {-30, -30, 5, 5}},
        // An empty rectangle adds nothing to a union, wherever it lies.
        {{50, 50, 40, 60}, {0, 0, 5, 5}, FALSE, zero, {0, 0, 5, 5}},
        {{0, 0, 5, 5}, {7, 7, 7, 9}, FALSE, zero, {0, 0, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.left << "," << c.a.top << " " << c.b.left << "," << c.b.top);
        RECT r{1, 2, 3, 4};
        EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.meets);
        EXPECT_EQ(r, c.intersection);
        EXPECT_EQ(UnionRect(&r, &c.a, &c.b), TRUE);
        EXPECT_EQ(r, c.united);
    }
    const RECT empty{3, 3, 3, 8};
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(UnionRect(&r, &empty, &empty));
    EXPECT_EQ(r, zero);
    EXPECT_TRUE(IsRectEmpty(&empty));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    const RECT one{0, 0, 1, 1};
    EXPECT_FALSE(IsRectEmpty(&one));
    // The destination may be one of the sources.
    RECT grow{0, 0, 2, 2};
    const RECT other{1, 1, 4, 4};
    EXPECT_TRUE(UnionRect(&grow, &grow, &other));
    EXPECT_EQ(grow, (RECT{0, 0, 4, 4}));
}

} // namespace
} // namespace host
