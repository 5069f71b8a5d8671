/*
 * Answers the messages of a child window that lies over the real one. A paint request becomes a
 * repaint of the covered window, while mouse and cursor messages are sent on to it synchronously
 * and its result is returned. Positions are converted on the way, because the two client areas may
 * start at different screen points. Other messages go to HostedWindow.
 */
#include "gpu/target/render_window_hook.h"

#include "gpu/gpu_constants.h"
#include "host/gdi/brushes.h"
#include "host/gdi/window_painting.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "platform/windows/viewport_subject.h"

namespace zt {

namespace {

host::POINT clientOrigin(host::HWND window) {
    host::POINT origin{0, 0};
    host::ClientToScreen(window, &origin);
    return origin;
}

// Mouse messages whose position is in the client coordinates of the window they reach.
bool hasClientPosition(host::UINT message) {
    // The wheel message is left out because its position is already in screen coordinates.
    return message >= host::WM_MOUSEMOVE && message <= host::WM_XBUTTONDBLCLK && message != host::WM_MOUSEWHEEL;
}

} // namespace

// parent_ keeps the handle of this moment; handleMessage asks the window for its current one.
RenderWindowHook::RenderWindowHook(ViewportSubject* window)
    : window_(window)
    , parent_(window->windowHandle()) {}

RenderWindowHook* RenderWindowHook::of(ViewportSubject* window) {
    ObjectList* attached = window->attachedObjects();
    for (int32_t i = 0; i < attached->count(); ++i)
        if (auto* hook = dynamic_cast<RenderWindowHook*>(attached->get(i))) return hook;
    return nullptr;
}

void RenderWindowHook::classDescription(host::WNDCLASSEXW& out) {
    // Double clicks reach the window beneath as they would without the hook; no background brush,
    // since the device's frames cover the whole area.
    out.style = host::CS_DBLCLKS;
    out.lpfnWndProc = host::DefWindowProcW;
    out.hbrBackground = 0;
}

host::LRESULT RenderWindowHook::handleMessage(RoutedMessage& message) {
    const host::HWND parent = window_->windowHandle();
    switch (message.message) {
    case host::WM_PAINT: {
        // Cleared before BeginPaint, which may itself send WM_ERASEBKGND; that erase then fills
        // nothing.
        erasePending_ = false;
        host::PAINTSTRUCT paint{};
        // BeginPaint also validates the area. Without it Windows would keep sending WM_PAINT.
        host::BeginPaint(message.window, &paint);
        window_->requestRepaint(window_);
        host::EndPaint(message.window, &paint);
        return 1;
    }
    case host::WM_ERASEBKGND:
        // The brush fills the area only until the first paint; filling later would flash between
        // frames. Returning 1 in both cases tells Windows that the background is done.
        if (erasePending_) {
            const Rect area = bounds();
            const host::RECT client{0, 0, area.width(), area.height()};
            host::FillRect(static_cast<host::HDC>(message.wParam), &client, hookEraseBrush);
        }
        return 1;
    case host::WM_SETCURSOR:
        return host::SendMessageW(parent, message.message, message.wParam, message.lParam);
    default:
        break;
    }
    if (message.message >= host::WM_MOUSEMOVE && message.message <= host::WM_XBUTTONDBLCLK) {
        host::LPARAM position = message.lParam;
        if (hasClientPosition(message.message) && parent != message.window) {
            const host::POINT from = clientOrigin(message.window);
            const host::POINT to = clientOrigin(parent);
            // With the hook's origin at screen (110, 80) and the parent's at (100, 50), position
            // (5, 7) becomes (15, 37). The int16_t cast keeps negative coordinates of a captured
            // mouse: 0xFFFB is -5.
            const auto x = static_cast<int16_t>(position & 0xFFFF) + from.x - to.x;
            const auto y = static_cast<int16_t>((position >> 16) & 0xFFFF) + from.y - to.y;
            position = static_cast<host::LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
        }
        return host::SendMessageW(parent, message.message, message.wParam, position);
    }
    return HostedWindow::handleMessage(message);
}

} // namespace zt
