/*
 * Creates a hidden popup window on first demand and routes its messages to the object that owns
 * it. ensureCreated registers the shared class once, parks the object in beingCreated and creates
 * the window; the class procedure picks the object up at the first message and subclasses the
 * window. Messages then run through subclassHandler to handleMessage. Teardown destroys the window
 * before it undoes the subclassing.
 */
#include "platform/windows/hidden_tool_window.h"

#include <utility>

#include "foundation/core/assert.h"
#include "host/winsys/libraries.h"
#include "host/winsys/windows.h"
#include "platform/platform_texts.h"
#include "platform/system/platform_api.h"
#include "platform/windows/subclassing.h"

namespace zt {

using namespace host;

namespace {

// Set only while one hidden tool window is being created.
HiddenToolWindow* beingCreated = nullptr;

ATOM classAtom = 0;
HINSTANCE classInstance = 0;

void registerToolWindowClass() {
    if (classAtom) return;
    classInstance = GetModuleHandleW(nullptr);
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = hiddenToolWindowClassProc;
    record.hInstance = classInstance;
    record.lpszClassName = platformTexts.hiddenToolWindowClass;
    classAtom = platformApi->registerClass(record);
    ZT_ASSERT(classAtom != 0, "the hidden tool window class could not be registered");
}

} // namespace

LRESULT hiddenToolWindowClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken and cleared in one step, so a further message that lands here finds null and cannot
    // claim the object twice.
    HiddenToolWindow* self = std::exchange(beingCreated, nullptr);
    if (!self) return 0;
    self->handle_ = window;
    // Kept apart from handle_, which WM_DESTROY clears, because teardown still needs the window to
    // undo the subclassing.
    self->subclassedWindow_ = window;
    self->savedProcedure_ = subclassWindow(window, {HiddenToolWindow::subclassHandler, self});
    // Subclassing affects later messages only, so the one in hand is passed to the handler
    // directly.
    RoutedMessage first{window, message, wParam, lParam};
    return HiddenToolWindow::subclassHandler(self, first);
}

LRESULT HiddenToolWindow::subclassHandler(void* data, RoutedMessage& message) {
    auto* self = static_cast<HiddenToolWindow*>(data);
    MessageRecord record{message.message, message.wParam, message.lParam, 0};
    try {
        self->handleMessage(record);
    } catch (...) {
        // Cleared after the handler, even when it throws: the handler still sees its window, and
        // ensureCreated can make a new one later.
        if (message.message == WM_DESTROY) self->handle_ = 0;
        throw;
    }
    if (message.message == WM_DESTROY) self->handle_ = 0;
    return record.result;
}

void HiddenToolWindow::ensureCreated() {
    ZT_ASSERT(GetCurrentThreadId() == mainThreadId, "hidden tool windows are made on the main thread");
    if (handle_) return;
    registerToolWindowClass();
    beingCreated = this;
    const HWND window = platformApi->createWindow(
        {platformTexts.hiddenToolWindowClass, String(), WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0, 0}, nullptr);
    // Covers a creation that failed before any message; the next window of the class would
    // otherwise claim this object.
    beingCreated = nullptr;
    ZT_ASSERT(window != 0 && handle_ == window, "the hidden tool window did not come into being");
}

void HiddenToolWindow::placeHidden(const Rect& rect) {
    ensureCreated();
    SetWindowPos(handle_, 0, rect.left, rect.top, rect.width(), rect.height(),
                 SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void HiddenToolWindow::destroyWindow() {
    if (handle_) platformApi->destroyWindow(handle_);
    // Also when the subclass no longer told the object of the window's end.
    handle_ = 0;
}

void HiddenToolWindow::handleMessage(MessageRecord& record) {
    record.result = platformApi->defWindowProc(subclassedWindow_, record.message, record.wParam, record.lParam);
}

void HiddenToolWindow::teardown() {
    destroyWindow();
    if (savedProcedure_) unsubclassWindow(subclassedWindow_, {subclassHandler, this}, savedProcedure_);
    RefCountedObject::teardown();
}

void finishHiddenToolWindows() {
    if (!classAtom) return;
    platformApi->unregisterClass(platformTexts.hiddenToolWindowClass, classInstance);
    classAtom = 0;
}

} // namespace zt
