/*
 * Steps through UTF-16 text with nextClusterLength, which returns how many units belong together
 * from a position: a letter or surrogate pair plus the combining marks after it.
 */
#include <gtest/gtest.h>

#include "drawing/fallback/cluster_length.h"

namespace zt {
namespace {

TEST(NextClusterLength, SurrogatesAndMarks) {
    struct Case {
        const char* name;
        String text;
        // Positions count from 1 and end is inclusive. For the pair cut by the end, position 1 and
        // end 1 leave just the high half in reach, so the length is 1 and not 2.
        int32_t position, end, expected;
    };
    const Case cases[] = {
        {"plain letters", u"ab", 1, 2, 1},
        {"last unit", u"ab", 2, 2, 1},
        {"surrogate pair", u"\xD835\xDC00x", 1, 3, 2},
        {"pair cut by the end", u"\xD835\xDC00", 1, 1, 1},
        {"lone high surrogate at the end", u"a\xD835", 2, 2, 1},
        {"high surrogate before a letter",
         u"\xD835"
         u"a",
         1, 2, 1},
        {"lone low surrogate",
         u"\xDC00"
         u"a",
         1, 2, 1},
        {"marks join their base", u"e\u0301\u0302x", 1, 4, 3},
        {"enclosing mark", u"1\u20DD", 1, 2, 2},
        {"marks never pass the end", u"e\u0301\u0302", 1, 2, 2},
        {"pair with a mark", u"\xD835\xDC00\u0301", 1, 3, 3},
        {"a mark alone", u"\u0301\u0301a", 1, 3, 2},
        {"end beyond the text", u"e\u0301", 1, 9, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(nextClusterLength(c.text, c.position, c.end), c.expected) << c.name;
}

} // namespace
} // namespace zt
