/*
 * Window text is set and read by messages to the window procedure, and a short buffer cuts it.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, TextGoesThroughTheProcedure) {
    HWND window = createProbe();
    EXPECT_EQ(GetWindowTextLengthW(window), 5);
    resetProbe();
    EXPECT_TRUE(SetWindowTextW(window, u"hello world"));
    char16_t buffer[6];
    // Six units hold five characters and the terminator, which is not counted.
    EXPECT_EQ(GetWindowTextW(window, buffer, 6), 5);
    EXPECT_EQ(std::u16string(buffer), u"hello");
    EXPECT_EQ(loggedMessages(window), (Messages{WM_SETTEXT, WM_GETTEXT}));
    DestroyWindow(window);
}

} // namespace
} // namespace host::test
