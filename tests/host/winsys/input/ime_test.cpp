/*
 * Checks that input-method calls on a window's context end up as driver calls carrying the
 * window's handle, and that a context is good only for its own window and only while that window
 * lives.
 */
#include "host/winsys/ime.h"

#include <gtest/gtest.h>

#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

TEST_F(Windows, TheInputMethodsCallsReachTheDriver) {
    HWND window = createProbe();
    const HIMC context = ImmGetContext(window);
    ASSERT_NE(context, 0u);
    EXPECT_EQ(ImmGetContext(window), context);
    EXPECT_NE(context, static_cast<HIMC>(window));
    zt::test::nullDriver().clearCalls();
    COMPOSITIONFORM form{CFS_POINT, {12, 34}, {0, 0, 0, 0}};
    EXPECT_TRUE(ImmSetCompositionWindow(context, &form));
    // This style succeeds without a driver call, so the log below holds a single imeWindow entry,
    // the one for 12, 34.
    form.dwStyle = CFS_DEFAULT;
    EXPECT_TRUE(ImmSetCompositionWindow(context, &form)); // left to the input method
    LOGFONTW font{};
    font.lfHeight = -16;
    // Six units copy the five letters and the terminator.
    std::copy_n(u"Serif", 6, font.lfFaceName);
    EXPECT_TRUE(ImmSetCompositionFontW(context, &font));
    const std::string handle = std::to_string(window);
    EXPECT_EQ(zt::test::nullDriver().calls(),
              (std::vector<std::string>{"imeWindow " + handle + " 12 34", "imeFont " + handle + " -16 Serif"}));
    EXPECT_TRUE(ImmReleaseContext(window, context));
    EXPECT_FALSE(ImmReleaseContext(window + 1, context));
    EXPECT_FALSE(ImmSetCompositionWindow(context, nullptr));
    EXPECT_FALSE(ImmSetCompositionWindow(static_cast<HIMC>(window), &form));
    // The context goes with its window, so the handle kept from before is refused from here on.
    DestroyWindow(window);
    EXPECT_EQ(ImmGetContext(window), 0u);
    EXPECT_FALSE(ImmSetCompositionFontW(context, &font));
}

} // namespace
} // namespace host::test
