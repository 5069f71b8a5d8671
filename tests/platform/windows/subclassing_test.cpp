/*
 * Sends messages through a window whose procedure is replaced by ours and at times by foreign code
 * on top, and checks who saw them and when the original procedure returns. Each layer forwards to
 * the procedure saved when it was installed, so a message runs from foreignProc through
 * subclassedWindowProc and the handler to originalProc. The layers append to the shared list seen.
 * A subclassed window has a record, which must last as long as something may still call
 * subclassedWindowProc; the fixture expects none to be left after each test.
 */
#include "platform/windows/subclassing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/assert.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "platform/system/platform_api.h"
#include "tests/platform/windows/test_window_class.h"

namespace zt {
namespace {

using namespace host;

// Who saw which message, in order: the window's own procedure, our handler, foreign code.
std::vector<std::string> seen;

// Messages are written in decimal: WM_USER + 1 is 1025, WM_DESTROY is 2 and WM_NCDESTROY is 130.
std::string entry(const char* who, UINT message) {
    return std::string(who) + " " + std::to_string(message);
}

LRESULT originalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The filter leaves out the system's other traffic, such as creation messages, so the expected
    // lists hold just the tests' own messages and the two of destruction.
    if (message >= WM_USER || message == WM_DESTROY || message == WM_NCDESTROY) seen.push_back(entry("own", message));
    return DefWindowProcW(window, message, wParam, lParam);
}

// The saved procedures are globals because the handlers are registered with a null data pointer
// and have no other way to find them. Only one subclassed window can be in use at a time.
WNDPROC savedByUs = nullptr;
WNDPROC savedByForeign = nullptr;

// Our handler passes on what it does not answer, as handlers must.
LRESULT handler(void*, RoutedMessage& m) {
    if (m.message >= WM_USER || m.message == WM_DESTROY || m.message == WM_NCDESTROY)
        seen.push_back(entry("handler", m.message));
    // Answered without forwarding, so "own 1025" in the list means that the handler was not asked.
    if (m.message == WM_USER + 1) return 7;
    return platformApi->callWindowProc(savedByUs, m.window, m.message, m.wParam, m.lParam);
}

LRESULT foreignProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER || message == WM_DESTROY || message == WM_NCDESTROY)
        seen.push_back(entry("foreign", message));
    return CallWindowProcW(savedByForeign, window, message, wParam, lParam);
}

// A handler that undoes its own subclassing when the window is destroyed.
LRESULT undoingHandler(void*, RoutedMessage& m) {
    // The handler and data pair must be the one given to subclassWindow. The message is still
    // forwarded below, so the window's own procedure sees WM_DESTROY although the subclassing has
    // just been undone.
    if (m.message == WM_DESTROY) unsubclassWindow(m.window, {undoingHandler, nullptr}, savedByUs);
    return platformApi->callWindowProc(savedByUs, m.window, m.message, m.wParam, m.lParam);
}

HWND createWindow() {
    // The static registers the class once for the process; registering the same name again would
    // fail and return 0.
    static const ATOM atom = test::registerTestClass(u"SubclassTestWindow", originalProc);
    (void)atom;
    return CreateWindowExW(0, u"SubclassTestWindow", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
}

WNDPROC currentProc(HWND window) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

void subclassForeign(HWND window) {
    // SetWindowLongPtrW returns the procedure it replaces. After SetUp that is
    // subclassedWindowProc, which is how foreign code comes to hold a pointer to ours.
    savedByForeign =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(foreignProc)));
}

class Subclassing : public ::testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        window = createWindow();
        savedByUs = subclassWindow(window, {handler, nullptr});
    }
    void TearDown() override {
        // Several tests destroy the window themselves. For the others this must happen before the
        // count is read, since destruction is what drops their record.
        if (IsWindow(window)) DestroyWindow(window);
        EXPECT_EQ(subclassRecordCount(), 0);
    }
    HWND window = 0;
};

TEST_F(Subclassing, TheHandlerAnswersUntilTheSubclassingIsUndone) {
    EXPECT_EQ(savedByUs, originalProc);
    EXPECT_EQ(currentProc(window), subclassedWindowProc);
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 7);
    SendMessageW(window, WM_USER + 2, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"handler 1025", "handler 1026", "own 1026"}));
    EXPECT_EQ(subclassRecordCount(), 1);
    unsubclassWindow(window, {handler, nullptr}, savedByUs);
    EXPECT_EQ(currentProc(window), originalProc);
    EXPECT_EQ(subclassRecordCount(), 0);
    // Undoing it twice finds nothing to undo.
    unsubclassWindow(window, {handler, nullptr}, savedByUs);
}

TEST_F(Subclassing, DestroyingTheWindowPutsTheProcedureBack) {
    DestroyWindow(window);
    // WM_DESTROY still passes the handler, then the original procedure is put back, so
    // WM_NCDESTROY (130) goes straight to it.
    EXPECT_EQ(seen, (std::vector<std::string>{"handler 2", "own 2", "own 130"}));
    EXPECT_EQ(subclassRecordCount(), 0);
}

TEST_F(Subclassing, AForeignSubclassKeepsTheRecordForwardingUntilItIsGone) {
    subclassForeign(window);
    // The window's current procedure is foreignProc, so writing the original back now would cut
    // the foreign code out. The record stays instead, because savedByForeign still leads to our
    // procedure.
    unsubclassWindow(window, {handler, nullptr}, savedByUs);
    EXPECT_EQ(subclassRecordCount(), 1);
    // Our record no longer asks the handler but still forwards.
    SendMessageW(window, WM_USER + 1, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"foreign 1025", "own 1025"}));
    // The foreign procedure goes: the next message puts the original back.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(savedByForeign));
    seen.clear();
    SendMessageW(window, WM_USER + 2, 0, 0);
    EXPECT_EQ(seen, std::vector<std::string>{"own 1026"});
    EXPECT_EQ(subclassRecordCount(), 0);
    EXPECT_EQ(currentProc(window), originalProc);
}

TEST_F(Subclassing, AForeignSubclassOutlivesTheDestructionUntilTheWindowIsGone) {
    subclassForeign(window);
    DestroyWindow(window);
    // The handler is missing from message 130: after WM_DESTROY the record only forwards.
    EXPECT_EQ(seen, (std::vector<std::string>{"foreign 2", "handler 2", "own 2", "foreign 130", "own 130"}));
    // The window is gone but no message has told our record so yet.
    EXPECT_EQ(subclassRecordCount(), 1);
    seen.clear();
    // The window no longer exists, so the procedure is called directly, as foreign code holding
    // the pointer could do. The message is still forwarded, and the record is then dropped.
    EXPECT_EQ(subclassedWindowProc(window, WM_USER + 3, 0, 0), 0);
    EXPECT_EQ(seen, std::vector<std::string>{"own 1027"});
    EXPECT_EQ(subclassRecordCount(), 0);
}

TEST_F(Subclassing, AHandlerMayUndoItsSubclassWhileTheWindowIsDestroyed) {
    unsubclassWindow(window, {handler, nullptr}, savedByUs);
    // The fixture's handler had to go first. undoingHandler writes nothing to seen, so the
    // expected list holds only the window's own lines.
    savedByUs = subclassWindow(window, {undoingHandler, nullptr});
    seen.clear();
    DestroyWindow(window);
    EXPECT_EQ(seen, (std::vector<std::string>{"own 2", "own 130"}));
}

// The first four calls break one condition each: an unknown window, no original procedure, a
// different original procedure, and a handler other than the recorded one. The count of 1 at the
// end shows that the failed calls left the record alone.
TEST_F(Subclassing, BrokenCallsAreAssertions) {
    EXPECT_THROW(subclassWindow(0xDEAD, {handler, nullptr}), AssertionFailure);
    EXPECT_THROW(unsubclassWindow(window, {handler, nullptr}, nullptr), AssertionFailure);
    EXPECT_THROW(unsubclassWindow(window, {handler, nullptr}, foreignProc), AssertionFailure);
    EXPECT_THROW(unsubclassWindow(window, {undoingHandler, nullptr}, savedByUs), AssertionFailure);
    // A window without a record is left alone.
    unsubclassWindow(0xDEAD, {handler, nullptr}, savedByUs);
    EXPECT_EQ(subclassRecordCount(), 1);
}

} // namespace
} // namespace zt
