/*
 * Checks the accent colour kept behind three calls: reading it gives the default and false until a
 * colour is set, and clearing it brings the default back.
 */
#include "gui/services/accent_color.h"

#include <gtest/gtest.h>

#include "gui/gui_constants.h"

namespace zt {
namespace {

TEST(AccentColor, AnswersTheDefaultUntilSetThenTheSetColour) {
    clearAccentColor();
    // A filler that the call must overwrite even when it answers false.
    RgbTriple colour = RgbTriple{3, 2, 1};
    EXPECT_FALSE(accentColor(colour));
    EXPECT_EQ(colour, defaultAccentColor);

    setAccentColor(RgbTriple{30, 20, 10});
    EXPECT_TRUE(accentColor(colour));
    EXPECT_EQ(colour, (RgbTriple{30, 20, 10}));
    // Setting the default's own bytes still counts as set.
    setAccentColor(defaultAccentColor);
    EXPECT_TRUE(accentColor(colour));
    EXPECT_EQ(colour, defaultAccentColor);

    clearAccentColor();
    EXPECT_FALSE(accentColor(colour));
}

} // namespace
} // namespace zt
