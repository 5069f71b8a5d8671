/*
 * Checks the Win32 backend from two sides: what the window object reports, and what the window
 * system and the null driver hold. The native window is made late, by the first show or by asking
 * the backend for its handle, and several tests turn on whether it exists yet. Messages are either
 * sent straight to the window procedure with SendMessageW, or queued and then taken by pump or by
 * a modal loop. Since showing a window already produces events and calls, the tests that compare
 * whole lists clear them, or begin listening, after that step.
 */
#include "platform/windows/win32/win32_window_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/core/assert.h"
#include "host/gdi/cursors.h"
#include "host/shell/com.h"
#include "host/shell/taskbar_list.h"
#include "host/winsys/activation.h"
#include "host/winsys/messages.h"
#include "host/winsys/pointer.h"
#include "host/winsys/windows.h"
#include "platform/input/cursors.h"
#include "platform/input/pointer_input.h"
#include "platform/system/notification_hub.h"
#include "tests/platform/windows/test_window_class.h"
#include "tests/platform/windows/win32/backend_fixture.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using namespace host;
using test::TestWindow;
using test::Win32Backends;

// Decimal, as RecordingApi writes handles, so the two texts can be compared.
std::string handleText(HWND window) {
    return std::to_string(window);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(Win32Backends, TheWindowIsMadeWhenItIsFirstShown) {
    TestWindow* w = window();
    EXPECT_FALSE(w->backend()->hasWindow());
    // The default rectangle of the null driver's work area and frame.
    EXPECT_EQ(test::rectText(w->bounds()), test::rectText(Rect{243, 124, 243 + 1434, 124 + 791}));
    w->setTitle(u"Title"); // kept by the window until it has a native one
    // Neither reading the bounds nor setting the title may touch the window system while there is
    // no native window.
    EXPECT_TRUE(api.calls.empty());
    w->setVisibleState(true);
    const HWND hidden = platformApplication->hiddenWindow();
    // Type 1 with options 7; owned by the hidden application window.
    EXPECT_EQ(api.calls, (std::vector<std::string>{
                             "create 114229248 65792 243,124 1434x791 owner " + handleText(hidden), "show 11"}));
    const HWND h = w->handle();
    String title;
    platformApi->getWindowText(title, h);
    // The title was set before there was a native window, so creation must have handed it over.
    EXPECT_EQ(title, u"Title");
    EXPECT_TRUE(w->visible());
    EXPECT_TRUE(w->active());
    EXPECT_EQ(GetActiveWindow(), h);
    // For a top-level window GWLP_HWNDPARENT gives its owner, not a parent.
    EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(h, GWLP_HWNDPARENT)), hidden);
    // Keyboard cues are hidden from the start.
    EXPECT_EQ(SendMessageW(h, WM_QUERYUISTATE, 0, 0), UISF_HIDEFOCUS | UISF_HIDEACCEL);
    EXPECT_EQ(findNativeWindow(h), w);
}

TEST_F(Win32Backends, TheOwnerWindowIsChosenAtCreation) {
    TestWindow* other = window();
    const HWND hidden = platformApplication->hiddenWindow();
    struct Case {
        bool standalone;
        int32_t type;
        bool ownedByOther;
        const char* owner;
    };
    // Standing alone wins over an owner that was set, as the last row shows, but not for type 4,
    // which still gets the hidden window. Without an owner of its own, a window that does not
    // stand alone falls back to the hidden window.
    const Case cases[] = {
        {true, 1, false, "none"},  {true, 4, false, "hidden"}, {false, 2, false, "hidden"},
        {false, 1, true, "other"}, {true, 1, true, "none"},
    };
    for (const Case& c : cases) {
        TestWindow* w = window();
        w->setStandalone(c.standalone);
        w->setWindowType(c.type);
        if (c.ownedByOther) w->setOwner(other);
        const HWND made = w->backend()->windowHandle(); // and the other's window, when it owns this one
        const std::string owner = c.owner;
        // The other window's handle must be read after the line that makes this one: in the fourth
        // row that creation is what first gives the other window a native one, and read earlier it
        // would be 0.
        const HWND expected = owner == "none" ? 0 : owner == "hidden" ? hidden : other->handle();
        EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(made, GWLP_HWNDPARENT)), expected) << owner << " " << c.type;
    }
}

TEST_F(Win32Backends, AWindowMadeAgainKeepsItsState) {
    TestWindow* w = window();
    w->setVisibleState(true);
    const HWND before = w->handle();
    // Drops the events of the first show, so that the list below holds only what making the window
    // again reports.
    w->events.clear();
    // The owner window is chosen at creation: a stand-alone window is made again, without one.
    w->setStandalone(true);
    const HWND after = w->handle();
    EXPECT_NE(after, before);
    EXPECT_FALSE(IsWindow(before));
    EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(after, GWLP_HWNDPARENT)), 0u);
    EXPECT_TRUE(w->visible());
    EXPECT_TRUE(IsWindowVisible(after));
    EXPECT_TRUE(w->active());
    EXPECT_EQ(findNativeWindow(after), w);
    // The old window is destroyed and a new one shown and activated, yet the window object hears
    // of none of it, only of the change that was asked for.
    EXPECT_EQ(w->events, (std::vector<int32_t>{windowStandaloneChanged}));
}

TEST_F(Win32Backends, CloseActions) {
    for (int32_t action : {closeDoesNothing, closeHides, closeMinimises}) {
        TestWindow* w = window();
        w->close = action;
        w->setVisibleState(true);
        // Sends what the system menu's close entry sends, so the action is reached through the
        // window procedure.
        SendMessageW(w->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        // A minimised window still counts as visible; of the three actions only closeHides changes
        // that.
        EXPECT_EQ(w->visible(), action != closeHides) << action;
        EXPECT_TRUE(w->backend()->hasWindow());
        EXPECT_EQ(w->placementState(), action == closeMinimises ? 1 : 0) << action;
    }
    // The window hands out 4, which is no known action. requestClose is called directly, without a
    // message in between, and has to raise the assertion.
    EXPECT_ASSERTION(
        {
            TestWindow* w = window();
            w->close = 4;
            w->setVisibleState(true);
            w->requestClose();
        },
        "unknown close action 4");
}

TEST_F(Win32Backends, HidingAndDestroyingLaterFreesTheWindowFromTheQueue) {
    bool freed = false;
    // It is not put into windows: the queue's message gives up the only reference, and a Ref held
    // by the fixture would free it again.
    auto* w = new TestWindow; // the destroy-later message frees it
    w->freed = &freed;
    w->close = closeHidesAndDestroysLater;
    w->setVisibleState(true);
    const HWND h = w->handle();
    // The window is hidden at once but lives on until the queue is worked off, so the code
    // handling the close can go on using it after the call.
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(w->visible());
    EXPECT_FALSE(freed);
    EXPECT_TRUE(IsWindow(h));
    pump();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(contains(api.calls, "destroy"));
}

TEST_F(Win32Backends, TheEndOfAWindowReportsNothingToIt) {
    std::vector<int32_t> told;
    TestWindow* w = window();
    w->setVisibleState(true);
    // Set after the show, so told can only receive what happens from here on.
    w->onEvent = [&](int32_t kind) { told.push_back(kind); };
    const HWND h = w->handle();
    // Drops the only reference. The callback refers to the local list, so the window has to go
    // before this test returns.
    windows.clear();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(GetActiveWindow(), 0u);
}

// A hub handler on the hidden window that runs inside the modal loop.
struct InsideLoop {
    HWND owner = 0;
    TestWindow* modal = nullptr;
    // Starts as the opposite of what is expected, so the check fails if the handler did not fill
    // it in.
    bool ownerEnabled = true;
    HWND active = 0;
    HWND modalOwner = 0;
};

constexpr int32_t insideLoopMessage = WM_USER + 7;

void onInsideLoop(void* data, HWND, MessageRecord&, bool&) {
    auto* inside = static_cast<InsideLoop*>(data);
    inside->ownerEnabled = IsWindowEnabled(inside->owner) != FALSE;
    inside->active = GetActiveWindow();
    inside->modalOwner = static_cast<HWND>(GetWindowLongPtrW(inside->modal->handle(), GWLP_HWNDPARENT));
    // Hiding the window is what ends the modal loop, so the state has to be read before:
    // afterwards the owner is enabled and active again.
    inside->modal->hide();
}

TEST_F(Win32Backends, AModalShowDisablesTheOwnerUntilTheWindowIsHidden) {
    TestWindow* owner = window();
    owner->setVisibleState(true);
    TestWindow* modal = window();
    // The modal window has no native window yet, so the handler gets the object and asks for the
    // handle once the loop runs.
    InsideLoop inside{owner->handle(), modal};
    notificationHub->subscribe(platformApplication, {insideLoopMessage}, {onInsideLoop, &inside});
    // Posted before the modal show, because showModal does not return until the window is hidden.
    // The message waits in the queue until the modal loop takes it.
    PostMessageW(platformApplication->hiddenWindow(), insideLoopMessage, 0, 0);
    modal->showModal(owner);
    notificationHub->unsubscribe(platformApplication, {insideLoopMessage}, {onInsideLoop, nullptr});
    EXPECT_FALSE(inside.ownerEnabled);
    EXPECT_EQ(inside.active, modal->handle());
    EXPECT_EQ(inside.modalOwner, owner->handle());
    EXPECT_FALSE(modal->visible());
    // Showing has returned, and everything it changed must be undone: the owner is enabled and
    // active, and neither window still knows the other.
    EXPECT_TRUE(IsWindowEnabled(owner->handle()));
    EXPECT_EQ(GetActiveWindow(), owner->handle());
    EXPECT_TRUE(owner->active());
    EXPECT_EQ(owner->backend()->modalChild(), nullptr);
    EXPECT_EQ(modal->win32()->modalOwner(), nullptr);
}

TEST_F(Win32Backends, AModalShowThatRaisesStillGivesTheOwnerBack) {
    TestWindow* owner = window();
    owner->setVisibleState(true);
    TestWindow* modal = window();
    modal->onEvent = [&](int32_t kind) {
        // Throws from inside the show, once the window counts as visible. The visibility check
        // keeps the later hide event, sent while the show is being undone, from throwing as well.
        if (kind == windowVisibilityChanged && modal->visible()) throw std::runtime_error("shown");
    };
    EXPECT_THROW(modal->showModal(owner), std::runtime_error);
    EXPECT_TRUE(IsWindowEnabled(owner->handle()));
    EXPECT_EQ(GetActiveWindow(), owner->handle());
    EXPECT_EQ(owner->backend()->modalChild(), nullptr);
    EXPECT_EQ(modal->win32()->modalOwner(), nullptr);
    // The callback refers to the local variable modal, while the window lives until TearDown; left
    // in place, it could be called after that variable is gone.
    modal->onEvent = nullptr;
}

TEST_F(Win32Backends, ActivationEventsAndTheMinimisedDeactivation) {
    TestWindow* first = window();
    first->setVisibleState(true);
    // The show reports other events too, so this only looks for the activation among them.
    EXPECT_NE(std::find(first->events.begin(), first->events.end(), windowActivated), first->events.end());
    TestWindow* second = window();
    first->events.clear();
    second->setVisibleState(true);
    EXPECT_FALSE(first->active());
    EXPECT_EQ(first->events, (std::vector<int32_t>{windowDeactivated}));
    // Minimised by the system, the window is deactivated with wParam 0x10000.
    second->events.clear();
    SendMessageW(second->handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(second->active());
    EXPECT_EQ(second->placementState(), 1);
    // The order counts: the window reports its new placement first and then the loss of
    // activation, which goes back to the first window.
    EXPECT_EQ(second->events, (std::vector<int32_t>{windowPlacementChanged, windowDeactivated}));
    EXPECT_TRUE(first->active());
    EXPECT_TRUE(first->isActive());
    EXPECT_TRUE(first->backend()->isForeground());
}

TEST_F(Win32Backends, SettingTheCursorOverAnotherWindowRefreshesThatOne) {
    TestWindow* w = window();
    w->setVisibleState(true);
    // The procedure below must convert to a plain function pointer and so cannot capture anything;
    // the list is static to be reachable from it. It is cleared because statics keep their
    // contents when the test is repeated.
    static std::vector<UINT> otherMessages;
    otherMessages.clear();
    static const ATOM atom = test::registerTestClass(u"CursorNeighbour", [](HWND h, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_SETCURSOR || m == WM_NCHITTEST) otherMessages.push_back(m);
        return DefWindowProcW(h, m, wp, lp);
    });
    (void)atom;
    const HWND other = CreateWindowExW(0, u"CursorNeighbour", u"", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
    // Shown without activation, so the window under test stays the active one.
    ShowWindow(other, SW_SHOWNOACTIVATE);
    // (10, 10) lies in the neighbour, which covers 0 to 100, and outside the window under test,
    // which starts at 243, 124.
    test::nullDriver().setCursorPos({10, 10});
    w->setCursor(cursorHand);
    EXPECT_EQ(w->cursorId(), cursorHand);
    // The window under the cursor is first asked which part was hit and then told to set its
    // cursor, as after a real mouse move.
    EXPECT_EQ(otherMessages, (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR}));
    // Over its own client area the window shows the cursor at once.
    const PixelPoint client = w->clientToScreen({5, 5});
    test::nullDriver().setCursorPos({client.x, client.y});
    w->setCursor(cursorCross);
    ASSERT_TRUE(test::nullDriver().cursorShape().has_value());
    EXPECT_EQ(test::nullDriver().cursorShape()->standardId, IDC_CROSS);
    // The fixture does not own this window, so the test destroys it.
    DestroyWindow(other);
}

TEST_F(Win32Backends, APressTakesTheCaptureAndTheLastReleaseGivesItBack) {
    TestWindow* w = window();
    w->setVisibleState(true);
    const PixelPoint origin = w->clientToScreen({0, 0});
    const HWND h = w->handle();
    auto play = [&](UINT message, WPARAM keys, int32_t x, int32_t y) {
        // The cursor is moved to the same point that the message carries, converted to the screen,
        // because the backend reads the cursor's position.
        test::nullDriver().setCursorPos({origin.x + x, origin.y + y});
        test::nullDriver().queueInput({h, message, keys, MAKELPARAM(x, y), 0, {0, 0}});
        pump();
    };
    w->events.clear();
    play(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    EXPECT_TRUE(w->hasCapture());
    play(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 12, 22);
    // The key state is the one after the event: on a release the released button is no longer in
    // it, and only the right one is left here.
    play(WM_LBUTTONUP, MK_RBUTTON, 14, 24);
    EXPECT_TRUE(w->hasCapture()); // the right button is still held
    play(WM_RBUTTONUP, 0, 16, 26);
    EXPECT_FALSE(w->hasCapture());
    // Positions come from the cursor, in client coordinates.
    EXPECT_EQ(w->pointer, (std::vector<std::string>{"16 10,20 1 1", "48 12,22 4 1", "32 14,24 1 2", "0 16,26 4 2"}));
    // One change when the first press takes the capture and one when the last release gives it
    // back; the press and release in between cause none.
    EXPECT_EQ(std::count(w->events.begin(), w->events.end(), windowCaptureChanged), 2);
}

TEST_F(Win32Backends, AWindowShownWithoutActivationIsNotActivatedByAClick) {
    TestWindow* active = window();
    active->setVisibleState(true);
    TestWindow* w = window();
    // The type is set before the first show, so the native window is made with it.
    w->setWindowType(4);
    w->showWithoutActivation(nullptr);
    EXPECT_TRUE(w->visible());
    EXPECT_TRUE(w->noActivate());
    EXPECT_TRUE(w->topmost()); // type 4 goes on top
    EXPECT_TRUE(active->active());
    test::nullDriver().queueInput({w->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3), 0, {0, 0}});
    pump();
    // The click is still delivered as input; only the activation it would normally bring is held
    // back.
    EXPECT_EQ(w->pointer.size(), 1u);
    EXPECT_TRUE(active->active());
    EXPECT_EQ(GetActiveWindow(), active->handle());
}

TEST_F(Win32Backends, TheInputMethodAndFlashingReachTheDriver) {
    TestWindow* w = window();
    w->setVisibleState(true);
    const std::string h = handleText(w->handle());
    // Showing the window may already have reached the driver, and the list below is compared as a
    // whole.
    test::nullDriver().clearCalls();
    ImeState state;
    state.active = true;
    state.caret = {5, 7};
    state.font.face = FaceName(u"Serif");
    state.font.size = 12;
    EXPECT_TRUE(w->backend()->setImeState(state));
    // An unchanged state answers false and adds no driver call, so the list below has a single
    // line with 5 7.
    EXPECT_FALSE(w->backend()->setImeState(state)); // nothing changed
    // Turning the input method off moves its window to -2147483647 in both directions and sends no
    // font.
    state.active = false;
    EXPECT_TRUE(w->backend()->setImeState(state));
    // The start of a composition sends position and font again, although neither has changed
    // since. The font height is negative, which in GDI means the height of the characters without
    // internal leading.
    SendMessageW(w->handle(), WM_IME_STARTCOMPOSITION, 0, 0);
    w->backend()->flash();
    // 12 points at 96 DPI are 16 pixels.
    EXPECT_EQ(test::nullDriver().calls(),
              (std::vector<std::string>{"imeWindow " + h + " 5 7", "imeFont " + h + " -16 Serif",
                                        "imeWindow " + h + " -2147483647 -2147483647",
                                        "imeWindow " + h + " -2147483647 -2147483647", "imeFont " + h + " -16 Serif",
                                        "flash " + h + " 3 10 50"}));
}

TEST_F(Win32Backends, TaskbarProgressIsStoredForAButtonThatNeverComes) {
    TestWindow* w = window();
    w->setVisibleState(true);
    auto* backend = w->win32();
    // False means that nothing reached the taskbar; the kind and the fraction are stored all the
    // same.
    EXPECT_FALSE(backend->setProgress(1, 0.25f));
    // The stored flag is 1 shifted by the kind: kind 1 gives 2, kind 2 gives 4 and kind 3 gives 8.
    EXPECT_EQ(backend->progressFlag(), 2);
    EXPECT_FLOAT_EQ(backend->progressFraction(), 0.25f);
    EXPECT_FALSE(backend->setProgress(4, 0.5f)); // no such kind: nothing changes
    EXPECT_EQ(backend->progressFlag(), 2);
    EXPECT_FALSE(backend->setProgress(3, 0.5f));
    EXPECT_EQ(backend->progressFlag(), 8);
    // The taskbar list cannot be made: the progress stays stored.
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
    void* list = nullptr;
    // Establishes the condition for the next step: COM is running but the taskbar list's class is
    // not registered, so the backend cannot make one when it hears that its button exists.
    EXPECT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &list),
              REGDB_E_CLASSNOTREG);
    SendMessageW(w->handle(), taskbarButtonCreatedMessage, 0, 0);
    CoUninitialize();
    // Even after the message about the button the answer stays false, while the new kind is still
    // stored.
    EXPECT_FALSE(backend->setProgress(2, 1.0f));
    EXPECT_EQ(backend->progressFlag(), 4);
    // RegisterWindowMessageW returns the same number for the same name, so asking again gives the
    // number the backend listens for.
    EXPECT_EQ(taskbarButtonCreatedMessage, RegisterWindowMessageW(u"TaskbarButtonCreated"));
}

// There are two kinds of operation: activating, capturing and invalidating need a native window
// and assert, while setting bounds, visibility or placement answers false. The last check shows
// that none of them makes the window as a side effect.
TEST_F(Win32Backends, OperationsThatNeedTheWindowAssertWithoutOne) {
    TestWindow* w = window();
    EXPECT_ASSERTION(w->backend()->activate(), "without a window");
    EXPECT_ASSERTION(w->backend()->setCapture(), "without a window");
    EXPECT_ASSERTION(w->backend()->invalidateAll(), "without a window");
    EXPECT_FALSE(w->backend()->setBounds({0, 0, 10, 10}));
    EXPECT_FALSE(w->backend()->setVisible(false));
    EXPECT_FALSE(w->backend()->setPlacementState(2));
    EXPECT_FALSE(w->backend()->hasWindow());
}

TEST_F(Win32Backends, APointIsTheWindowsWhenItLiesInItsClientArea) {
    TestWindow* w = window();
    w->setVisibleState(true);
    const PixelPoint inside = w->clientToScreen({4, 4});
    EXPECT_TRUE(w->isWindowAtPoint(inside));
    // One pixel in from the outer corner is inside the bounds but still on the frame, so it does
    // not count as the client area.
    EXPECT_FALSE(w->isWindowAtPoint({w->bounds().left + 1, w->bounds().top + 1})); // the frame
    TestWindow* above = window();
    above->setVisibleState(true);
    // The second window, shown later and so on top, is placed 50 pixels around the point in each
    // direction. The point still lies in the first window's client area but is covered now.
    above->setBoundsFromBackend({inside.x - 50, inside.y - 50, inside.x + 50, inside.y + 50});
    EXPECT_FALSE(w->isWindowAtPoint(inside));
}

} // namespace
} // namespace zt
