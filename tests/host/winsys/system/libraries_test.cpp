/*
 * Exercises the table of built-in libraries: loading by name gives a handle, GetProcAddress turns
 * handle and entry name into a function pointer, and FreeLibrary undoes one load. Hiding a library
 * or an entry makes it look absent to later lookups; that switch is state shared by the tests, so
 * the fixture resets it. The last test calls functions found this way on a probe window and then
 * asks the library code what they recorded.
 */
#include "host/winsys/libraries.h"

#include <gtest/gtest.h>

#include "host/kernel/errors.h"
#include "host/winsys/messages.h"
#include "host/winsys/system_services.h"
#include "tests/host/winsys/probe.h"

namespace host::test {
namespace {

class Libraries : public ::testing::Test {
protected:
    // The hiding test ends with WTSRegisterSessionNotification still hidden. Without this reset a
    // later test would get a null pointer for it and call it.
    void TearDown() override { showAllLibraries(); }
};

TEST_F(Libraries, LoadAndLookUp) {
    HMODULE dwm = LoadLibraryW(u"DWMAPI.DLL");
    ASSERT_NE(dwm, 0u);
    // Names match without regard to case and the extension may be left out, so both spellings
    // reach one library: the same handle, with a load count of 2.
    EXPECT_EQ(LoadLibraryW(u"dwmapi"), dwm);
    EXPECT_EQ(libraryLoadCount(u"dwmapi.dll"), 2);
    auto enabled = reinterpret_cast<DwmIsCompositionEnabledProc>(GetProcAddress(dwm, "DwmIsCompositionEnabled"));
    ASSERT_NE(enabled, nullptr);
    BOOL on = FALSE;
    EXPECT_EQ(enabled(&on), S_OK);
    EXPECT_TRUE(on);
    EXPECT_EQ(GetProcAddress(dwm, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(dwm));
    EXPECT_TRUE(FreeLibrary(dwm));
    // Two loads allow two frees. The third fails, and from then on the old handle finds no entry
    // points either.
    EXPECT_FALSE(FreeLibrary(dwm));
    EXPECT_EQ(GetProcAddress(dwm, "DwmIsCompositionEnabled"), nullptr);
    EXPECT_EQ(LoadLibraryW(u"kernel32.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(Libraries, HiddenLibrariesAndEntryPointsAreMissing) {
    setLibraryHidden(u"dwmapi.dll", true);
    EXPECT_EQ(LoadLibraryW(u"dwmapi.dll"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    setLibraryHidden(u"dwmapi", false);
    setProcedureHidden(u"wtsapi32.dll", "WTSRegisterSessionNotification", true);
    HMODULE wts = LoadLibraryW(u"wtsapi32.dll");
    ASSERT_NE(wts, 0u);
    EXPECT_EQ(GetProcAddress(wts, "WTSRegisterSessionNotification"), nullptr);
    EXPECT_NE(GetProcAddress(wts, "WTSUnRegisterSessionNotification"), nullptr);
    FreeLibrary(wts);
}

TEST_F(Libraries, StandInsKeepWhatTheyWereAsked) {
    resetProbe();
    HWND window = createProbe();
    HMODULE dwm = LoadLibraryW(u"dwmapi.dll");
    HMODULE user = LoadLibraryW(u"user32.dll");
    HMODULE wts = LoadLibraryW(u"wtsapi32.dll");
    auto setAttribute = reinterpret_cast<DwmSetWindowAttributeProc>(GetProcAddress(dwm, "DwmSetWindowAttribute"));
    int32_t dark = 1;
    EXPECT_EQ(setAttribute(window, 20, &dark, sizeof dark), S_OK);
    // The attribute is kept as raw bytes, so the int32_t 1 reads back as four bytes with the
    // lowest first.
    EXPECT_EQ(windowAttribute(window, 20), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(setAttribute(window + 1000, 20, &dark, sizeof dark), E_HANDLE);

    auto add = reinterpret_cast<ClipboardFormatListenerProc>(GetProcAddress(user, "AddClipboardFormatListener"));
    auto remove = reinterpret_cast<ClipboardFormatListenerProc>(GetProcAddress(user, "RemoveClipboardFormatListener"));
    EXPECT_TRUE(add(window));
    EXPECT_TRUE(isClipboardFormatListener(window));
    EXPECT_TRUE(remove(window));
    // The first removal took the window off the list, so a second one has nothing to remove and
    // fails.
    EXPECT_FALSE(remove(window));
    EXPECT_FALSE(isClipboardFormatListener(window));

    auto reg =
        reinterpret_cast<WTSRegisterSessionNotificationProc>(GetProcAddress(wts, "WTSRegisterSessionNotification"));
    auto unreg =
        reinterpret_cast<WTSUnRegisterSessionNotificationProc>(GetProcAddress(wts, "WTSUnRegisterSessionNotification"));
    EXPECT_TRUE(reg(window, NOTIFY_FOR_THIS_SESSION));
    postSessionChange(WTS_SESSION_LOCK);
    MSG m;
    // PM_REMOVE matters here: a lock message left in the queue would satisfy the later peek, which
    // has to find nothing once the window is unregistered.
    ASSERT_TRUE(PeekMessageW(&m, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_WTSSESSION_CHANGE);
    EXPECT_EQ(m.wParam, WTS_SESSION_LOCK);
    EXPECT_TRUE(unreg(window));
    postSessionChange(WTS_SESSION_UNLOCK);
    EXPECT_FALSE(PeekMessageW(&m, window, 0, 0, PM_REMOVE));
    for (HMODULE h : {dwm, user, wts}) FreeLibrary(h);
    DestroyWindow(window);
}

} // namespace
} // namespace host::test
