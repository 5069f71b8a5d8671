/*
 * Covers the life of a window class and the data stored with it. A class is found by its name,
 * without regard to case, together with the instance that registered it, and it cannot be removed
 * while a window uses it. Class longs belong to the class and not to a window, so a write through
 * one window is seen through another.
 */
#include "host/winsys/windows.h"

#include <gtest/gtest.h>

#include <string>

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
    // The same name in other letters is a duplicate, not a second class.
    record.lpszClassName = u"RULES";
    EXPECT_EQ(RegisterClassExW(&record), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND window = CreateWindowExW(0, u"rules", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    EXPECT_NE(window, 0u);
    EXPECT_FALSE(UnregisterClassW(u"Rules", 0));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    // Removal is refused until this last window is gone.
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(u"Rules", 0));
    EXPECT_EQ(CreateWindowExW(0, u"Rules", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(Windows, ClassInfoGivesTheRegisteredProcedure) {
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.style = CS_DBLCLKS;
    record.lpfnWndProc = probeProcedure;
    record.cbWndExtra = 8;
    record.hInstance = 0x400000;
    record.hCursor = IDC_ARROW;
    record.lpszClassName = u"Described";
    ASSERT_NE(RegisterClassExW(&record), 0);
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(0x400000, u"DESCRIBED", &info));
    EXPECT_EQ(info.lpfnWndProc, probeProcedure);
    EXPECT_EQ(info.style, CS_DBLCLKS);
    EXPECT_EQ(info.cbWndExtra, 8);
    EXPECT_EQ(info.hInstance, 0x400000u);
    EXPECT_EQ(info.hCursor, IDC_ARROW);
    // The name comes back as the caller spelled it in the query, not as it was registered.
    EXPECT_EQ(std::u16string(info.lpszClassName), u"DESCRIBED");
    EXPECT_EQ(info.lpszMenuName, nullptr);
    // The class belongs to the instance that registered it.
    EXPECT_FALSE(GetClassInfoW(0, u"Described", &info));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    // Removal needs the registering instance too.
    EXPECT_TRUE(UnregisterClassW(u"Described", 0x400000));
    EXPECT_FALSE(GetClassInfoW(0x400000, u"Described", &info));
}

TEST_F(Windows, ClassLongsChangeTheClassOfEveryWindow) {
    HWND first = createProbe();
    HWND second = createProbe();
    // The call returns the value it replaces, here 0 because no background was set.
    EXPECT_EQ(SetClassLongPtrW(first, GCLP_HBRBACKGROUND, 0x20), 0);
    EXPECT_EQ(GetClassLongPtrW(second, GCLP_HBRBACKGROUND), 0x20);
    // Written through the other window, which also puts the shared probe class back to having no
    // background.
    EXPECT_EQ(SetClassLongPtrW(second, GCLP_HBRBACKGROUND, 0), 0x20);
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(0, probeClass(), &info));
    EXPECT_EQ(info.hbrBackground, 0u);
    // 0 is also a proper previous value, so only the error code tells a failure apart, and it has
    // to be cleared first.
    SetLastError(0);
    EXPECT_EQ(SetClassLongPtrW(first, -26, 1), 0); // an index not kept
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    DestroyWindow(first);
    DestroyWindow(second);
}

} // namespace
} // namespace host::test
