/*
 * Checks hosted windows against real windows and window classes, with a fresh parent and a
 * counting PlatformApi for each test. A hosted object registers a class named after its type,
 * creates a child window of it and hears its messages, first through windowClassProc and then
 * through the subclassing; TestHostedWindow logs them. A registered class can outlast the test
 * that made it, so the tests that count registrations use types of their own. The counting api has
 * to be installed before a window is created and removed before the fixture goes.
 */
#include "platform/windows/hosted_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/core/ref.h"
#include "host/winsys/libraries.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "platform/system/platform_api.h"
#include "platform/windows/subclassing.h"
#include "tests/platform/windows/test_window_class.h"

namespace zt {
namespace {

using namespace host;

// Counts the class registrations and window destructions the hosted windows ask for.
class CountingApi : public PlatformApi {
public:
    // Each call is noted before it is forwarded, so an attempt that fails is in the list too.
    std::vector<std::string> calls;
    ATOM registerClass(const WNDCLASSEXW& record) override {
        calls.push_back("register");
        return PlatformApi::registerClass(record);
    }
    bool unregisterClass(const String& className, HINSTANCE instance) override {
        calls.push_back("unregister");
        return PlatformApi::unregisterClass(className, instance);
    }
    bool destroyWindow(HWND window) override {
        calls.push_back("destroy");
        return PlatformApi::destroyWindow(window);
    }
};

// Only carried through messages and compared, so it need not be the handle of a real font.
constexpr WPARAM parentFont = 0x77;

// The default procedure answers WM_GETFONT with 0, so the parent has to answer itself for a hosted
// child to have a font to take over.
LRESULT parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETFONT) return static_cast<LRESULT>(parentFont);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createParent() {
    // The static makes the registration happen once per process; registering the same class name
    // again for each test would fail.
    static const ATOM atom = test::registerTestClass(u"HostedWindowParent", parentProc);
    (void)atom;
    // A bare popup has no frame, so its client area starts exactly at 100,100. It is visible
    // because a child only counts as visible when its parents are.
    return CreateWindowExW(0, u"HostedWindowParent", u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, 0, 0, 0, nullptr);
}

// A hosted window as a subclass makes one: double clicks, the default procedure, which keeps no
// font, and a log of the messages it sees.
class TestHostedWindow : public HostedWindow {
public:
    std::vector<UINT> messages;
    // The procedure named here does not end up in the registered class: the creation test finds
    // windowClassProc there, while the style is kept.
    void classDescription(WNDCLASSEXW& out) override {
        out.style = CS_DBLCLKS;
        out.lpfnWndProc = DefWindowProcW;
    }
    LRESULT handleMessage(RoutedMessage& message) override {
        messages.push_back(message.message);
        return HostedWindow::handleMessage(message);
    }
};

// Classes of their own, so that each test meets its class unregistered or registered as it says.
class SecondHostedWindow : public TestHostedWindow {};
class ReRegisteredHostedWindow : public TestHostedWindow {};
class BlockedHostedWindow : public TestHostedWindow {};

// Frees its child's object from its own WM_DESTROY, when the child's window is going already.
class FreeingParentWindow : public TestHostedWindow {
public:
    HostedWindow* child = nullptr;
    LRESULT handleMessage(RoutedMessage& message) override {
        // Windows sends WM_DESTROY to a parent before its children, so the child's window still
        // exists when its object goes. The exchange empties the pointer first, so nothing can
        // reach the object through it afterwards.
        if (message.message == WM_DESTROY) RefCountedObject::free(std::exchange(child, nullptr));
        return TestHostedWindow::handleMessage(message);
    }
};

class HostedWindows : public ::testing::Test {
protected:
    void SetUp() override {
        parent = createParent();
        platformApi = &api;
    }
    void TearDown() override {
        // The api is a member of the fixture and dies with it, so the global pointer must not keep
        // its address.
        platformApi = &defaultPlatformApi();
        DestroyWindow(parent);
        EXPECT_EQ(subclassRecordCount(), 0);
    }
    HWND parent = 0;
    CountingApi api;
};

TEST_F(HostedWindows, CreationGivesTheWindowToItsObject) {
    auto hosted = makeRef<TestHostedWindow>();
    hosted->create(parent);
    const HWND window = hosted->handle();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(hosted->windowClassName(), u"TestHostedWindow");
    EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT)), parent);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), WS_CHILD);
    // The class keeps windowClassProc, and only this window's own procedure is replaced by the
    // subclassing.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), subclassedWindowProc);
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"TestHostedWindow", &info));
    EXPECT_EQ(info.lpfnWndProc, windowClassProc);
    EXPECT_EQ(info.style, CS_DBLCLKS);
    // The first message of all came through the class procedure, the rest through the subclass.
    ASSERT_FALSE(hosted->messages.empty());
    EXPECT_EQ(hosted->messages.front(), WM_NCCREATE);
    EXPECT_EQ(hosted->messages.back(), WM_SETFONT);
    // The parent's font, kept although the default procedure keeps none.
    EXPECT_EQ(hosted->font(), parentFont);
    EXPECT_EQ(SendMessageW(window, WM_GETFONT, 0, 0), static_cast<LRESULT>(parentFont));
    hosted.reset();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(HostedWindows, AChildFreedWhileItsParentIsDestroyedHearsNoMore) {
    auto outer = makeRef<FreeingParentWindow>();
    outer->create(parent);
    // Held by a plain pointer because the parent's WM_DESTROY handler frees it; a Ref here would
    // release it a second time.
    auto* child = new TestHostedWindow;
    child->create(outer->handle());
    const HWND childWindow = child->handle();
    outer->child = child;
    outer.reset();
    EXPECT_FALSE(IsWindow(childWindow));
}

TEST_F(HostedWindows, FontsAreAnsweredFromMemory) {
    auto hosted = makeRef<TestHostedWindow>();
    // Without a parent there is no font to take over, so the first query gives 0.
    hosted->create(0);
    EXPECT_EQ(SendMessageW(hosted->handle(), WM_GETFONT, 0, 0), 0); // none yet
    SendMessageW(hosted->handle(), WM_SETFONT, 0x1234, 0);
    EXPECT_EQ(SendMessageW(hosted->handle(), WM_GETFONT, 0, 0), 0x1234);
    // Calling the default procedure directly goes past the object and gives 0, which shows that
    // the 0x1234 above came from the object's own memory.
    EXPECT_EQ(CallWindowProcW(DefWindowProcW, hosted->handle(), WM_GETFONT, 0, 0), 0);
}

TEST_F(HostedWindows, ASecondWindowOfTheClassDoesNotRegisterItAgain) {
    auto first = makeRef<SecondHostedWindow>();
    first->create(parent);
    auto second = makeRef<SecondHostedWindow>();
    second->create(parent);
    EXPECT_TRUE(IsWindow(second->handle()));
    EXPECT_EQ(api.calls, std::vector<std::string>{"register"});
}

TEST_F(HostedWindows, AClassOfAnotherProcedureIsRegisteredAgain) {
    // Takes the class name first, with another procedure and under the same module, so that
    // creation finds a class it cannot use as it is.
    ASSERT_NE(test::registerTestClass(u"ReRegisteredHostedWindow", DefWindowProcW, GetModuleHandleW(nullptr)), 0);
    auto hosted = makeRef<ReRegisteredHostedWindow>();
    hosted->create(parent);
    EXPECT_EQ(api.calls, (std::vector<std::string>{"unregister", "register"}));
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), u"ReRegisteredHostedWindow", &info));
    EXPECT_EQ(info.lpfnWndProc, windowClassProc);
    EXPECT_TRUE(IsWindow(hosted->handle()));
}

TEST_F(HostedWindows, AClassThatCannotBeRegisteredAgainRaises) {
    ASSERT_NE(test::registerTestClass(u"BlockedHostedWindow", DefWindowProcW, GetModuleHandleW(nullptr)), 0);
    // A window of the class keeps it from being unregistered.
    const HWND blocker = CreateWindowExW(0, u"BlockedHostedWindow", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    auto hosted = makeRef<BlockedHostedWindow>();
    // The old class cannot be removed while the blocker lives, so creation fails before there is a
    // window and the handle stays 0.
    EXPECT_THROW(hosted->create(parent), OSError);
    EXPECT_EQ(hosted->handle(), 0u);
    // The blocker must go first, since a class with a live window cannot be unregistered. This
    // leaves the name free again.
    DestroyWindow(blocker);
    UnregisterClassW(u"BlockedHostedWindow", GetModuleHandleW(nullptr));
}

TEST_F(HostedWindows, BoundsTitleAndShowing) {
    auto hosted = makeRef<TestHostedWindow>();
    hosted->create(parent);
    hosted->setBounds({10, 20, 110, 70});
    const Rect r = hosted->bounds();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 70);
    RECT screen;
    GetWindowRect(hosted->handle(), &screen);
    // Bounds are relative to the parent's client area at 100,100: left 100 + 10 = 110, top 100 +
    // 20 = 120, and the size stays 100 x 50.
    EXPECT_EQ(screen, (RECT{110, 120, 210, 170})); // within the parent
    hosted->setTitle(u"Preview");
    String title;
    // Read from the window itself and not from the object, so the title must really have arrived
    // there.
    platformApi->getWindowText(title, hosted->handle());
    EXPECT_EQ(title, u"Preview");
    hosted->show(1);
    EXPECT_TRUE(IsWindowVisible(hosted->handle()));
    hosted->show(0);
    EXPECT_FALSE(IsWindowVisible(hosted->handle()));
    EXPECT_THROW(hosted->show(2), AssertionFailure);
}

TEST_F(HostedWindows, AWindowDestroyedFromOutsideIsForgotten) {
    auto hosted = makeRef<TestHostedWindow>();
    hosted->create(parent);
    const HWND window = hosted->handle();
    // Calls the system directly, past the counting api. The object learns of it from WM_DESTROY
    // and clears its handle, so its release later asks for no destruction.
    DestroyWindow(window);
    EXPECT_EQ(hosted->handle(), 0u);
    EXPECT_EQ(hosted->messages.back(), WM_DESTROY);
    hosted.reset();
    // Nothing was left to destroy.
    EXPECT_EQ(std::count(api.calls.begin(), api.calls.end(), "destroy"), 0);
}

} // namespace
} // namespace zt
