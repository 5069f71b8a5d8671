/*
 * Checks that %n is replaced by argument n, that inserted text is not expanded again, and that
 * unmatched placeholders vanish.
 */
#include "foundation/text/numbered_args.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(NumberedArgs, PlaceholdersBecomeTheirArguments) {
    const String args[] = {u"one", u"%2"};
    EXPECT_EQ(formatNumberedArgs(u"%1-%2-%9.", args), u"one-%2-.");
    EXPECT_EQ(formatNumberedArgs(u"100% sure %", args), u"100 sure ");
    EXPECT_EQ(formatNumberedArgs(u"%01%0%99999999999999999999x", args), u"onex");
}

} // namespace
} // namespace zt
