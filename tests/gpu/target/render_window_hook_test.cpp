/*
 * Messages are sent straight to the hook window that belongs to a window target, and the tests
 * read the effects elsewhere: mouse messages in the log of the fixture's window procedure,
 * repaints in a counter, erasing in the pixels of a memory bitmap. The hook is looked up by
 * subject, after the target has been created for it.
 */
#include "gpu/target/render_window_hook.h"

#include <gtest/gtest.h>

#include "host/gdi/gdi.h"
#include "host/winsys/messages.h"
#include "host/winsys/painting.h"
#include "host/winsys/system_metrics.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt {
namespace {

using namespace host;

class HookWindow : public test::TargetTest {
protected:
    void SetUp() override {
        test::TargetTest::SetUp();
        subject = window({0, 0, 300, 200});
        // The target area lies inside the window, 10 across and 20 down.
        subject->update({10, 20, 110, 120}, {0, 0}, false);
        subject->setRepaintRequest({[](void* data, RefCountedObject*) { ++*static_cast<int*>(data); }, &repaints});
        chain = target(subject);
        ASSERT_NE(chain, nullptr);
        hook = RenderWindowHook::of(subject);
        ASSERT_NE(hook, nullptr);
        // Setting up may already have caused repaints and messages; the tests expect exact counts.
        repaints = 0;
        test::receivedMessages().clear();
    }
    void TearDown() override {
        // The target goes before the base class drops the subject and destroys its window.
        RefCountedObject::free(chain);
        test::TargetTest::TearDown();
    }

    ViewportSubject* subject = nullptr;
    WindowSwapChain* chain = nullptr;
    RenderWindowHook* hook = nullptr;
    int repaints = 0;
};

TEST_F(HookWindow, MouseMessagesReachTheWindowShiftedByTheOrigins) {
    EXPECT_EQ(hook->bounds().left, 10);
    // The area's origin (10, 20) is added to (5, 6), giving (15, 26). The reply 0x55 comes from
    // recordingProc, so the window's answer must travel back through the hook.
    EXPECT_EQ(SendMessageW(hook->handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 6)), 0x55);
    EXPECT_EQ(SendMessageW(hook->handle(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(0, 0)), 0x55);
    // The wheel's position is on the screen already.
    EXPECT_EQ(SendMessageW(hook->handle(), WM_MOUSEWHEEL, 0x780000, MAKELPARAM(500, 600)), 0x55);
    EXPECT_EQ(SendMessageW(hook->handle(), WM_SETCURSOR, hook->handle(), 1), 0x55);
    const auto& got = test::receivedMessages();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(got[0].lParam, MAKELPARAM(15, 26));
    EXPECT_EQ(got[1].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(got[2].message, WM_MOUSEWHEEL);
    EXPECT_EQ(got[2].wParam, 0x780000u);
    EXPECT_EQ(got[2].lParam, MAKELPARAM(500, 600));
    EXPECT_EQ(got[3].message, WM_SETCURSOR);
    EXPECT_EQ(got[3].wParam, static_cast<WPARAM>(hook->handle()));
}

TEST_F(HookWindow, ItErasesOnlyUntilItsFirstPaint) {
    const HDC screen = GetDC(0);
    const HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context is monochrome and would lose
    // the colour.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 100);
    ReleaseDC(0, screen);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The pixel is set to 0 later, so a face colour of 0 would hide whether the second erase
    // painted.
    ASSERT_NE(face, 0u);
    EXPECT_TRUE(hook->erasePending());
    EXPECT_EQ(SendMessageW(hook->handle(), WM_ERASEBKGND, memory, 0), 1);
    EXPECT_EQ(GetPixel(memory, 99, 99), face);
    SetPixel(memory, 99, 99, 0);
    InvalidateRect(hook->handle(), nullptr, FALSE);
    // Sends the paint message at once, without a message loop.
    UpdateWindow(hook->handle());
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(hook->erasePending());
    // Still answers 1, which reports the background as erased, but the pixel stays 0.
    EXPECT_EQ(SendMessageW(hook->handle(), WM_ERASEBKGND, memory, 0), 1);
    EXPECT_EQ(GetPixel(memory, 99, 99), 0u);
    // A bitmap cannot be deleted while it is selected into a context.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

TEST_F(HookWindow, ItFollowsTheWindowsRectangle) {
    subject->update({30, 40, 90, 100}, {0, 0}, false);
    // Read with no message loop run since the update; the width is 90 - 30 = 60.
    const Rect moved = hook->bounds();
    EXPECT_EQ(moved.left, 30);
    EXPECT_EQ(moved.top, 40);
    EXPECT_EQ(moved.width(), 60);
}

} // namespace
} // namespace zt
