/*
 * A font sent to the default window procedure with WM_SETFONT is not remembered, so WM_GETFONT
 * still answers 0.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/winsys/messages.h"
#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, TheDefaultProcedureKeepsNoFont) {
    HWND window = createProbe();
    EXPECT_EQ(SendMessageW(window, WM_SETFONT, 0x1234, 1), 0);
    EXPECT_EQ(SendMessageW(window, WM_GETFONT, 0, 0), 0);
    DestroyWindow(window);
}

} // namespace
} // namespace host::test
