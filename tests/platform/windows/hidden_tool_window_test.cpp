/*
 * Drives a hidden tool window through real window calls: a test makes the object, has it create
 * its window by placing it or by ensureCreated, and compares what the object reports with what the
 * system says. ListeningWindow sits in front of the base class and logs each message before it is
 * answered, so a test can follow the object from WM_NCCREATE to WM_DESTROY. The fixture then
 * demands that no subclass record outlives the object.
 */
#include "platform/windows/hidden_tool_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/ref.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "platform/windows/subclassing.h"

namespace zt {
namespace {

using namespace host;

// Answers one private message itself and logs the messages it sees.
class ListeningWindow : public HiddenToolWindow {
public:
    // WM_USER and up is the range Windows leaves to a window class for its own messages, so this
    // number does not clash with a system message.
    static constexpr UINT privateMessage = WM_USER + 9;
    std::vector<UINT> messages;
    void handleMessage(MessageRecord& record) override {
        messages.push_back(record.message);
        if (record.message == privateMessage)
            record.result = static_cast<int64_t>(record.wParam + static_cast<uint64_t>(record.lParam));
        else
            HiddenToolWindow::handleMessage(record);
    }
};

// Null until the foreign subclassing below stores the replaced procedure, so foreignProc must not
// be installed without setting it.
WNDPROC savedByForeign = nullptr;

LRESULT foreignProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(savedByForeign, window, message, wParam, lParam);
}

class HiddenToolWindows : public ::testing::Test {
protected:
    // Runs after the test body's locals are gone, so a record still counted here was left behind
    // by an object's teardown.
    void TearDown() override { EXPECT_EQ(subclassRecordCount(), 0); }
};

TEST_F(HiddenToolWindows, PlacingAFreshObjectMakesItsWindowHiddenAtTheRectangle) {
    auto tool = makeRef<ListeningWindow>();
    EXPECT_EQ(tool->handle(), 0u);
    tool->placeHidden({30, 40, 230, 140});
    const HWND window = tool->handle();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{30, 40, 230, 140}));
    // The whole style is compared, so a stray bit such as WS_VISIBLE would fail as well.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), WS_POPUP);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), WS_EX_TOOLWINDOW);
    EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT)), 0u);
    // Its first message came through the class procedure to the object.
    ASSERT_FALSE(tool->messages.empty());
    EXPECT_EQ(tool->messages.front(), WM_NCCREATE);
    // Placing it again keeps the window.
    tool->placeHidden({0, 0, 10, 10});
    EXPECT_EQ(tool->handle(), window);
    tool.reset();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(HiddenToolWindows, MessagesReachTheObject) {
    auto tool = makeRef<ListeningWindow>();
    tool->ensureCreated();
    EXPECT_EQ(SendMessageW(tool->handle(), ListeningWindow::privateMessage, 40, 2), 42);
    // What the object does not answer gets the default procedure's answer.
    SendMessageW(tool->handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"tool"));
    EXPECT_EQ(GetWindowTextLengthW(tool->handle()), 4);
}

TEST_F(HiddenToolWindows, TheHandleIsClearedWhenTheWindowIsDestroyed) {
    auto tool = makeRef<ListeningWindow>();
    tool->ensureCreated();
    const HWND first = tool->handle();
    DestroyWindow(first);
    EXPECT_EQ(tool->handle(), 0u);
    // DestroyWindow goes on to send WM_NCDESTROY, but the object has let go by then and its log
    // ends here. It stays usable and can create another window.
    EXPECT_EQ(tool->messages.back(), WM_DESTROY);
    tool->ensureCreated();
    EXPECT_NE(tool->handle(), 0u);
    EXPECT_NE(tool->handle(), first);
    tool->destroyWindow();
    EXPECT_EQ(tool->handle(), 0u);
}

TEST_F(HiddenToolWindows, TeardownUndoesTheSubclassingEvenUnderAForeignOne) {
    auto tool = makeRef<ListeningWindow>();
    tool->ensureCreated();
    const HWND window = tool->handle();
    // With foreignProc on top, the window's current procedure is no longer the one the object's
    // subclassing put there, and messages reach that one only through savedByForeign. Releasing
    // the object must still destroy the window and drop its record.
    savedByForeign =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(foreignProc)));
    tool.reset();
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
} // namespace zt
