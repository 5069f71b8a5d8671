/*
 * Converts GUIDs to text and back, feeds the parser malformed text, and checks the fixed bits of
 * freshly created ones.
 */
#include "foundation/core/guid.h"

#include <set>

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(Guids, TextFormRoundTripsAndIsChecked) {
    const Guid guid{0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    const String text = guidToString(guid);
    EXPECT_EQ(text, u"{0123ABCD-4567-89EF-FEDC-BA9876543210}");
    Guid back{};
    ASSERT_TRUE(stringToGuid(text, back));
    EXPECT_TRUE(guidsEqual(back, guid));
    // Lower-case digits are read too, although guidToString writes upper case.
    ASSERT_TRUE(stringToGuid(u"{0123abcd-4567-89ef-fedc-ba9876543210}", back));
    EXPECT_EQ(back, guid);

    const String bad[] = {
        u"0123ABCD-4567-89EF-FEDC-BA9876543210",   // no braces, 36 characters
        u"{0123ABCD-4567-89EF-FEDC-BA987654321G}", // G is no digit
        u"{0123ABCD+4567-89EF-FEDC-BA9876543210}", // wrong separator
        u"{0123ABCD-4567-89EF-FEDCB-A9876543210}", // dash moved
        u"{0123ABCD-4567-89EF-FEDC-BA9876543210",  // no closing brace
    };
    for (const String& b : bad) EXPECT_FALSE(stringToGuid(b, back)) << std::string(b.begin(), b.end());
    // None of the failed parses may touch the output, which still holds the last good value.
    EXPECT_EQ(back, guid);
}

TEST(Guids, CreatedOnesAreRandomVersion4) {
    std::set<String> seen;
    for (int i = 0; i < 20; ++i) {
        Guid g;
        createGuid(g);
        // The top four bits of data3 hold the version, and the top two bits of data4[0] are binary
        // 10 for the standard variant.
        EXPECT_EQ(g.data3 >> 12, 4);
        EXPECT_EQ(g.data4[0] & 0xC0, 0x80);
        seen.insert(guidToString(g));
    }
    EXPECT_EQ(seen.size(), 20u);
}

} // namespace
} // namespace zt
