/*
 * Takes a window class through registration, a refused duplicate, use by a window and removal.
 * Class names are compared without regard to case throughout.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include "host/kernel/errors.h"
#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

TEST_F(Windows, ClassRules) {
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = DefWindowProcW;
    record.lpszClassName = u"Rules";
    ATOM atom = RegisterClassExW(&record);
    EXPECT_NE(atom, 0);
    record.lpszClassName = u"RULES";
    EXPECT_EQ(RegisterClassExW(&record), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND window = CreateWindowExW(0, u"rules", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    EXPECT_NE(window, 0u);
    // A class with a live window cannot be removed, so the window has to be destroyed before the
    // second attempt succeeds.
    EXPECT_FALSE(UnregisterClassW(u"Rules", 0));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(u"Rules", 0));
    EXPECT_EQ(CreateWindowExW(0, u"Rules", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

} // namespace
} // namespace host::test
