// The window procedure of the Win32 window backend: the hub's handlers, the backend's own
// handling before the default procedure, and what it reports after it.

#include "host/gdi/brushes.h"
#include "host/gdi/window_painting.h"
#include "host/winsys/activation.h"
#include "host/winsys/pointer.h"
#include "host/winsys/windows.h"
#include "platform/input/cursors.h"
#include "platform/input/pointer_input.h"
#include "platform/platform_texts.h"
#include "platform/system/platform_api.h"
#include "platform/windows/win32/win32_window_backend.h"
#include "platform/windows/win32/window_styles.h"

namespace zt {

using namespace host;

namespace {

// The system uses the low four bits of a WM_SYSCOMMAND parameter itself. A drag of the bottom
// right corner arrives as 0xF008, which only equals SC_SIZE, 0xF000, once they are masked off.
constexpr WPARAM systemCommandMask = 0xFFF0;
// The high word is 1, MNC_CLOSE, which closes the active menu; the default answer to an unknown
// menu key beeps.
constexpr LRESULT closeMenuWithoutBeep = 0x10000;
// A colour is dark when all three components are below this: (63, 63, 63) is, (64, 0, 0) is not.
constexpr uint32_t darkComponentLimit = 64;
constexpr int32_t heldButtons = modifierLeftButton | modifierRightButton | modifierMiddleButton;

Rect toRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The eight hit codes for edges and corners are consecutive, from 10 to 17, so a range test covers
// them.
bool isSizingBorder(LRESULT hit) {
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

} // namespace

// A message goes to the hub's handlers, then handleMessage, then the default procedure and
// afterMessage, each step skipped once handled is set. The hub's after-notification runs even for
// handled messages. As self is still used after the handlers return, a handler must not free the
// owner directly; postDestroyLater is the way to do that.
LRESULT Win32WindowBackend::windowProc(void* data, RoutedMessage& message) {
    auto* self = static_cast<Win32WindowBackend*>(data);
    const HWND window = message.window;
    // Freeing the owner frees the backend and destroys the window: nothing touches either after.
    if (message.message == static_cast<UINT>(destroyLaterMessage)) {
        self->owner()->free();
        return 0;
    }
    if (self->silent_) {
        // The handle is forgotten even in silence, so that window_ does not name a destroyed
        // window.
        if (message.message == WM_DESTROY) self->window_ = 0;
        return platformApi->defWindowProc(window, message.message, message.wParam, message.lParam);
    }
    MessageRecord record{message.message, message.wParam, message.lParam, 0};
    bool handled = false;
    notificationHub->notify(self, window, record, handled);
    if (!handled) self->handleMessage(window, record, handled);
    if (!handled) {
        // The record's values are passed on, not those of the routed message, so what a handler
        // changed in the record takes effect.
        record.result = platformApi->defWindowProc(window, record.message, record.wParam, record.lParam);
        self->afterMessage(window, record);
    }
    notificationHub->notifyAfter(self, window, record);
    return record.result;
}

void Win32WindowBackend::pointerInput(void* data, int32_t modifiers, int32_t x, int32_t y, int32_t button,
                                      int32_t action) {
    static_cast<Win32WindowBackend*>(data)->pointerMessage(modifiers, x, y, button, action);
}

void Win32WindowBackend::wheelInput(void* data, int32_t modifiers, int32_t x, int32_t y, int32_t notches) {
    static_cast<Win32WindowBackend*>(data)->owner()->handleWheel(modifiers, x, y, notches);
}

void Win32WindowBackend::keyInput(void* data, int32_t modifiers, uint16_t& code, int32_t kind) {
    static_cast<Win32WindowBackend*>(data)->owner()->handleKey(modifiers, code, kind);
}

// The first press takes the capture, and it is given back after the owner has seen the release
// that leaves no button down. With left and right pressed, letting go of left keeps it, since
// modifiers still names right; letting go of right ends it.
void Win32WindowBackend::pointerMessage(int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action) {
    bool release = false;
    if (captureOnPress_) {
        if (action == actionPress && !hasCapture()) setCapture();
        release = action == actionRelease && !(modifiers & heldButtons);
    }
    POINT at{};
    PixelPoint p{x, y};
    // The cursor's present position replaces the message's, which serves only if the call fails. A
    // cursor at (500, 300) over a client area starting at (480, 250) gives (20, 50).
    if (GetCursorPos(&at)) {
        const PixelPoint origin = clientToScreen({0, 0});
        p = {at.x - origin.x, at.y - origin.y};
    }
    try {
        owner()->handlePointer(modifiers, p.x, p.y, button, action);
    } catch (...) {
        // The capture is asked for again because the owner's handler may have ended it. Releasing
        // on an exception too keeps the mouse from staying bound to this window.
        if (release && hasCapture()) ReleaseCapture();
        throw;
    }
    if (release && hasCapture()) ReleaseCapture();
}

void Win32WindowBackend::handlePaint(HWND window, MessageRecord& record, bool& handled) {
    if (paintHook_.function) {
        // The hook runs the whole paint cycle itself, BeginPaint and EndPaint included, and
        // decides whether the message is handled.
        paintHook_.function(paintHook_.data, this, window, record, handled);
    } else {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        try {
            owner()->paintRequest(toRect(paint.rcPaint));
        } catch (...) {
            // Each BeginPaint needs its EndPaint, on the exception path as well.
            EndPaint(window, &paint);
            throw;
        }
        EndPaint(window, &paint);
        handled = true;
    }
    // Reached only when painting did not throw; from then on WM_ERASEBKGND is answered without
    // erasing.
    paintedOnce_ = true;
}

void Win32WindowBackend::handleMessage(HWND window, MessageRecord& record, bool& handled) {
    // Decoded mouse and wheel messages leave handled unset, so the default procedure still sees
    // them; for keys the decoder's state decides.
    if (decodeMouseMessage(window, record, {pointerInput, this})) return;
    if (decodeWheelMessage(window, record, {wheelInput, this})) return;
    if (decodeKeyMessage(window, record, {keyInput, this}, keyState_, true)) {
        handled = keyState_.handled;
        return;
    }
    // The number is registered at run time, so it cannot be a case label below.
    if (record.message == taskbarButtonCreatedMessage) {
        taskbarButtonCreated();
        return;
    }
    NativeWindow* w = owner();
    switch (record.message) {
    case WM_DESTROY:
        window_ = 0;
        break;
    case WM_ACTIVATE: {
        // These events only bring visibility and placement up to date; the activation itself is
        // reported by afterMessage, once the default procedure has run.
        WindowEvent events[2];
        events[0].kind = windowVisibilityChanged;
        events[0].visible = IsWindowVisible(window) != FALSE;
        events[1].kind = windowPlacementChanged;
        events[1].placementState = placementStateOf(window);
        dispatchWindowEvents(w, events, 2);
        break;
    }
    case WM_PAINT:
        handlePaint(window, record, handled);
        break;
    case WM_CLOSE:
        // Keeps the default procedure from destroying the window, so that handleCloseRequest
        // decides what becomes of it.
        handled = true;
        handleCloseRequest();
        break;
    // After the first paint the window's own painting covers the background.
    case WM_ERASEBKGND:
        if (paintedOnce_) {
            record.result = 1;
            handled = true;
        }
        break;
    case WM_SETCURSOR:
        // The low word is the hit code. Outside the client area the default procedure keeps
        // choosing the cursor, such as the sizing arrows on the borders.
        if (LOWORD(static_cast<uint64_t>(record.lParam)) == HTCLIENT) {
            applyCursor(w->cursorId());
            record.result = 1;
            handled = true;
        }
        break;
    case WM_MOUSEACTIVATE:
        if (w->noActivate()) {
            // The window stays inactive, but the press is still delivered to it.
            record.result = MA_NOACTIVATE;
            handled = true;
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        RECT r{};
        platformApi->getWindowRectNormal(r, window);
        // The four events go to the owner in one call. The message stays unhandled because the
        // default procedure derives WM_SIZE and WM_MOVE from it.
        WindowEvent events[4];
        events[0].kind = windowMoved;
        events[0].position = {r.left, r.top};
        events[1].kind = windowResized;
        events[1].width = r.right - r.left;
        events[1].height = r.bottom - r.top;
        events[2].kind = windowTopmostChanged;
        events[2].topmost = (platformApi->getWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        events[3].kind = windowPlacementChanged;
        events[3].placementState = placementStateOf(window);
        dispatchWindowEvents(w, events, 4);
        break;
    }
    // Styles set from outside get the backend's own bits back, unless the backend sets them.
    case WM_STYLECHANGING:
        // The message comes before the change, and the system applies what is left in styleNew.
        // Bits outside the mask are kept and those inside are replaced: 1101 with mask 0110 and
        // computed 0010 becomes 1011. wParam holds a negative index, hence the signed comparison.
        if (!styleGuard_) {
            auto* change = reinterpret_cast<STYLESTRUCT*>(record.lParam);
            const WindowStyles computed =
                windowStyleForKind(w->placementState(), w->windowType(),
                                   windowOptionsForType(w->windowType(), w->options()), w->visible(), w->topmost());
            if (static_cast<int64_t>(record.wParam) == GWL_STYLE)
                change->styleNew = (change->styleNew & ~backendStyleMask) | computed.style;
            else
                change->styleNew = (change->styleNew & ~backendExStyleMask) | computed.exStyle;
        }
        break;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN:
        notify(windowNonClientPress);
        break;
    case WM_IME_STARTCOMPOSITION:
        updateImeComposition(true, true);
        break;
    // A window of type 3 is not sized from the keyboard either.
    case WM_SYSCOMMAND:
        if ((record.wParam & systemCommandMask) == SC_SIZE && w->windowType() == 3) {
            record.result = 0;
            handled = true;
        }
        break;
    case WM_MENUCHAR:
        record.result = closeMenuWithoutBeep;
        handled = true;
        break;
    case WM_SIZING: {
        // The system reads the rectangle back, so the owner's limits already hold while the user
        // drags.
        auto* proposed = reinterpret_cast<RECT*>(record.lParam);
        Rect r = toRect(*proposed);
        w->constrainBounds(r);
        *proposed = {r.left, r.top, r.right, r.bottom};
        break;
    }
    case WM_CAPTURECHANGED:
        notify(windowCaptureChanged);
        break;
    default:
        break;
    }
}

// Runs once the default procedure has taken effect, so the new title can be read back and the hit
// code can be corrected.
void Win32WindowBackend::afterMessage(HWND window, MessageRecord& record) {
    switch (record.message) {
    // The low word is the state: a minimised window being deactivated has 0 there and 1 above it.
    case WM_ACTIVATE:
        report(LOWORD(record.wParam) != WA_INACTIVE ? windowActivated : windowDeactivated, [](WindowEvent&) {});
        break;
    case WM_SETTEXT: {
        String text;
        platformApi->getWindowText(text, window);
        report(windowTitleChanged, [&](WindowEvent& e) { e.title = text; });
        break;
    }
    case WM_SHOWWINDOW:
        report(windowVisibilityChanged, [&](WindowEvent& e) { e.visible = record.wParam != 0; });
        break;
    case WM_CANCELMODE:
        report(GetActiveWindow() == window ? windowActivated : windowDeactivated, [](WindowEvent&) {});
        break;
    // The sizing borders of a window of type 3 are client area: it cannot be sized by them.
    case WM_NCHITTEST:
        if (owner()->windowType() == 3 && isSizingBorder(record.result)) record.result = HTCLIENT;
        break;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
        // Drawn after the default procedure, which would otherwise paint the frame over the line.
        drawFrameLine(window);
        break;
    default:
        break;
    }
}

void Win32WindowBackend::drawFrameLine(HWND window) {
    Color colour = darkFrame_ ? darkFrameLineColour : owner()->frameColour();
    const uint32_t red = colour >> 16 & 0xFF, green = colour >> 8 & 0xFF, blue = colour & 0xFF;
    // A dark owner colour is not used on a light frame: 0x202020 has 32 in each component and is
    // replaced, while 0x204020 is kept for its green of 64.
    if (red < darkComponentLimit && green < darkComponentLimit && blue < darkComponentLimit && !darkFrame_)
        colour = defaultFrameColour;
    RECT outer{};
    GetWindowRect(window, &outer);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    // One pixel high, right above the client area, from its left edge and as wide as the window.
    const int32_t left = client.x - outer.left, top = client.y - outer.top - 1;
    const RECT line{left, top, left + (outer.right - outer.left), top + 1};
    const HDC dc = GetWindowDC(window);
    // The components are taken again because the colour may have been replaced, and RGB puts red
    // in the low byte where Color has blue.
    const HBRUSH brush = CreateSolidBrush(RGB(colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF));
    FillRect(dc, &line, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

void Win32WindowBackend::notify(int32_t kind) {
    if (!silent_) owner()->onWindowEvent(kind);
}

} // namespace zt
