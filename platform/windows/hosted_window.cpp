/*
 * Gives an object a native window whose class carries the object's class name, and sends the
 * window's messages to the object's virtual handleMessage. create derives the name, then
 * createWindow asks the derived class for its class record, registers that with windowClassProc in
 * place of the described procedure, and marks the object in beingCreated. The first message binds
 * window and object and installs the subclass; messages the object does not answer go to the
 * described procedure through passOn. Teardown destroys the window, or detaches from it when it
 * cannot be destroyed.
 */
#include "platform/windows/hosted_window.h"

#include <iterator>
#include <string>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "host/winsys/libraries.h"
#include "host/winsys/windows.h"
#include "platform/platform_texts.h"
#include "platform/system/platform_api.h"
#include "platform/windows/subclassing.h"

namespace zt {

using namespace host;

namespace {

// Set only while one hosted window is being created.
HostedWindow* beingCreated = nullptr;

} // namespace

LRESULT HostedWindow::subclassHandler(void* data, RoutedMessage& message) {
    auto* self = static_cast<HostedWindow*>(data);
    // The subclass is undone on WM_DESTROY, so WM_NCDESTROY never reaches the object: the
    // handle of the window that is gone is forgotten here.
    try {
        // The handle is cleared only after the handler has run, so handleMessage can still use it
        // during WM_DESTROY; teardown then finds 0 and does not destroy the window again.
        LRESULT result = self->handleMessage(message);
        if (message.message == WM_DESTROY) self->handle_ = 0;
        return result;
    } catch (...) {
        if (message.message == WM_DESTROY) self->handle_ = 0;
        throw;
    }
}

LRESULT windowClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ZT_ASSERT(GetCurrentThreadId() == mainThreadId, "hosted windows are made on the main thread");
    // The exchange empties the mark at once, so a window created from within this first message's
    // handler can set its own.
    HostedWindow* self = std::exchange(beingCreated, nullptr);
    if (!self) return 0;
    self->handle_ = window;
    self->savedProcedure_ = subclassWindow(window, {HostedWindow::subclassHandler, self});
    RoutedMessage first{window, message, wParam, lParam};
    // The subclass sees only later messages, so the first one goes to the object by a direct call.
    return self->handleMessage(first);
}

void HostedWindow::create(HWND parent) {
    const std::string name = RefCountedObject::className();
    className_ = String(name.begin(), name.end());
    createWindow(parent);
    SetParent(handle_, parent);
    // The parent may answer 0 when it uses the system font. Passed on as 0, it leaves font_ at 0,
    // and WM_GETFONT is then answered by the default procedure.
    const LRESULT font = platformApi->sendMessage(parent, WM_GETFONT, 0, 0);
    platformApi->sendMessage(handle_, WM_SETFONT, static_cast<WPARAM>(font), 0);
}

void HostedWindow::createWindow(HWND parent) {
    ZT_ASSERT(GetCurrentThreadId() == mainThreadId, "hosted windows are made on the main thread");
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.hInstance = module;
    record.lpszClassName = className_.c_str();
    classDescription(record);
    // Set again because classDescription may have overwritten it, and lookup, registration and
    // creation must all use the same name.
    record.lpszClassName = className_.c_str();
    // Remembered before windowClassProc takes its place in the registered record; passOn calls it,
    // so it must be set before the window's first message.
    defaultProcedure_ = record.lpfnWndProc;

    WNDCLASSW registered{};
    const bool exists = GetClassInfoW(record.hInstance, className_.c_str(), &registered);
    // A second object of the same class finds windowClassProc registered and reuses the class. A
    // class of that name with another procedure would never hand its window to the object, so it
    // is unregistered and registered anew.
    if (!exists || registered.lpfnWndProc != windowClassProc) {
        if (exists) platformApi->unregisterClass(className_, record.hInstance);
        WNDCLASSEXW own = record;
        own.hInstance = module;
        own.lpfnWndProc = windowClassProc;
        if (!platformApi->registerClass(own)) raiseLastOSError();
    }

    HostedWindowParams params;
    defaultCreateParams(params);
    // CreateWindowExW sends the first messages before it returns, so the object has to be marked
    // beforehand.
    beingCreated = this;
    const HWND window =
        CreateWindowExW(params.exStyle, className_.c_str(), params.title.c_str(), params.style, params.x, params.y,
                        params.width, params.height, parent, 0, record.hInstance, params.creationParam);
    // A window whose first message never reached the class procedure must not leave the mark.
    beingCreated = nullptr;
    if (!window) raiseLastOSError();
}

void HostedWindow::teardown() {
    // A window whose destruction is under way already (its parent's, from a handler of its
    // WM_DESTROY) cannot be destroyed again: it outlives the object and must not reach it.
    if (handle_ && !platformApi->destroyWindow(handle_) && savedProcedure_ && IsWindow(handle_))
        unsubclassWindow(handle_, {subclassHandler, this}, savedProcedure_);
    RefCountedObject::teardown();
}

// Reads the restored position, so a minimised or maximised window still gives its normal
// rectangle.
Rect HostedWindow::bounds() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(handle_, &placement);
    const RECT& r = placement.rcNormalPosition;
    return {r.left, r.top, r.right, r.bottom};
}

void HostedWindow::setBounds(const Rect& rect) {
    // SWP_FRAMECHANGED makes the system recalculate the frame even when the size stays the same.
    SetWindowPos(handle_, 0, rect.left, rect.top, rect.width(), rect.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void HostedWindow::setTitle(const String& text) {
    SetWindowTextW(handle_, text.c_str());
}

void HostedWindow::show(int32_t showIndex) {
    // The limit comes from the table itself, so a command added there is accepted without a change
    // here.
    ZT_ASSERT(showIndex >= 0 && showIndex < static_cast<int32_t>(std::size(hostedWindowShowCommands)),
              "unknown show index " + std::to_string(showIndex));
    ShowWindow(handle_, hostedWindowShowCommands[showIndex]);
}

void HostedWindow::defaultCreateParams(HostedWindowParams& out) {
    out = {};
    out.style = WS_CHILD;
}

LRESULT HostedWindow::passOn(const RoutedMessage& m) {
    return platformApi->callWindowProc(defaultProcedure_, m.window, m.message, m.wParam, m.lParam);
}

LRESULT HostedWindow::handleMessage(RoutedMessage& message) {
    switch (message.message) {
    case WM_SETFONT:
        font_ = message.wParam;
        return passOn(message);
    case WM_GETFONT:
        return font_ ? static_cast<LRESULT>(font_) : passOn(message);
    case WM_NCDESTROY: {
        const LRESULT result = passOn(message);
        if (savedProcedure_) unsubclassWindow(message.window, {subclassHandler, this}, savedProcedure_);
        handle_ = 0;
        return result;
    }
    default:
        return passOn(message);
    }
}

} // namespace zt
