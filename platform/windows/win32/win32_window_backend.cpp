/*
 * Implements the window backend on a Win32 window that is created on demand: methods that cannot
 * do without a handle call ensureCreated, while many others refuse or assert when there is none.
 * Styles, placement and owner window are computed from the state of the owning NativeWindow, so a
 * setter reports the new value before it restyles, shows or recreates. During creation classProc
 * ties the new handle to the waiting backend and routes its messages there. Recreating destroys
 * the handle and runs the same creation again.
 */
#include "platform/windows/win32/win32_window_backend.h"

#include <cmath>
#include <string>

#include "drawing/text/gdi_fonts.h"
#include "drawing/text/screen_dpi.h"
#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "host/shell/com.h"
#include "host/winsys/activation.h"
#include "host/winsys/ime.h"
#include "host/winsys/keyboard.h"
#include "host/winsys/painting.h"
#include "host/winsys/pointer.h"
#include "host/winsys/windows.h"
#include "platform/input/cursors.h"
#include "platform/loop/application.h"
#include "platform/platform_texts.h"
#include "platform/system/os_version.h"
#include "platform/system/platform_api.h"
#include "platform/windows/win32/layered_windows.h"
#include "platform/windows/win32/window_class.h"
#include "platform/windows/win32/window_styles.h"

namespace zt {

using namespace host;

namespace {

// Set only while one backend's window is being created, under the creation lock.
Win32WindowBackend* beingCreated = nullptr;

// Where the composition window goes while the input method is not in use.
constexpr POINT farAway{-2147483647, -2147483647};

// Show indices of PlatformApi::showWindowCommand.
constexpr int32_t hideIndex = 0;
constexpr int32_t minimisedIndex = 7;
constexpr int32_t maximisedIndex = 6;
constexpr int32_t normalIndex = 11;
constexpr int32_t noActivateIndex = 10;

// SetWindowPos flags as the backend passes them.
constexpr UINT boundsFlags = 0x34;     // no z-order, no activation, frame changed
constexpr UINT restyleFlags = 0x37;    // and no size, no move
constexpr UINT zOrderOnlyFlags = 0x33; // no size, no move, no activation, frame changed
constexpr WPARAM hideKeyboardCues = 0x30003;

// Taskbar progress flags by progress kind.
constexpr uint8_t progressFlags[] = {TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_ERROR, TBPF_PAUSED};

RECT toRect(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

ULONGLONG progressValue(float fraction) {
    // Outside 0..1 (or not a number) the bar is empty or full.
    const double f = !(fraction > 0) ? 0.0 : fraction > 1 ? 1.0 : fraction;
    return static_cast<ULONGLONG>(std::rint(f * win32WindowTexts.progressScale));
}

} // namespace

// Starting far away makes a first inactive input method state count as no change in setImeState.
Win32WindowBackend::Win32WindowBackend(NativeWindow* owner)
    : WindowBackend(owner)
    , imePosition_(farAway) {}

void Win32WindowBackend::teardown() {
    silent_ = true;
    // The modal owner must not keep a pointer to a backend that is going; another modal child of
    // it is left in place.
    if (modalOwner_ && modalOwner_->modalChild() == this) modalOwner_->setModalChild(nullptr);
    if (window_) platformApi->destroyWindow(window_);
    window_ = 0;
    // The routing is remembered apart from the window because it can outlast it: recreate clears
    // window_ alone, and if the creation that follows does not take the routing over, it is
    // removed here.
    if (routedWindow_) unrouteWindowProc(routedWindow_);
    routedWindow_ = 0;
    if (taskbarList_) taskbarList_->Release();
    taskbarList_ = nullptr;
    WindowBackend::teardown();
}

void Win32WindowBackend::initialBounds(Rect& out) {
    out = defaultWindowRect();
}

bool Win32WindowBackend::hasCapture() {
    return window_ && GetCapture() == window_;
}

PixelPoint Win32WindowBackend::clientToScreen(PixelPoint point) {
    ensureCreated();
    POINT p{point.x, point.y};
    ClientToScreen(window_, &p);
    return {p.x, p.y};
}

PixelPoint Win32WindowBackend::screenToClient(PixelPoint point) {
    ensureCreated();
    POINT p{point.x, point.y};
    ScreenToClient(window_, &p);
    return {p.x, p.y};
}

bool Win32WindowBackend::isWindowAtPoint(PixelPoint screenPoint) {
    if (!window_ || !isPointInClient(screenPoint)) return false;
    HWND at = WindowFromPoint({screenPoint.x, screenPoint.y});
    // A window of another thread cannot belong to this backend, so the climb is not even started.
    if (!at || GetWindowThreadProcessId(at, nullptr) != GetCurrentThreadId()) return false;
    // Climbs from the window under the point through its parents, so a point over a child control
    // counts as a hit. The climb ends at the first window without WS_CHILD; a popup that is merely
    // owned by this window does not count.
    for (; at; at = platformApi->getWindowLongPtr(at, GWL_STYLE) & WS_CHILD
                        ? static_cast<HWND>(platformApi->getWindowLongPtr(at, GWLP_HWNDPARENT))
                        : 0)
        if (at == window_) return true;
    return false;
}

bool Win32WindowBackend::setBounds(const Rect& rect) {
    if (!window_) return false;
    SetWindowPos(window_, 0, rect.left, rect.top, rect.width(), rect.height(), boundsFlags);
    return true;
}

bool Win32WindowBackend::setTitle(const String& text) {
    if (!window_) return false;
    platformApi->setWindowText(window_, text);
    return true;
}

bool Win32WindowBackend::setCursor(int32_t cursorId) {
    report(windowCursorChanged, [&](WindowEvent& e) { e.cursorId = cursorId; });
    if (!window_) return true;
    POINT at{};
    GetCursorPos(&at);
    // The shape is applied at once only over the client area. Over the frame it is left alone, and
    // while another window is under the pointer refreshCursor is called instead.
    if (WindowFromPoint(at) != window_)
        refreshCursor();
    else if (platformApi->sendMessage(window_, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) == HTCLIENT)
        applyCursor(cursorId);
    return true;
}

bool Win32WindowBackend::setVisible(bool visible) {
    // Asking for the state the owner already has answers false and touches nothing.
    if (visible == owner()->visible()) return false;
    if (visible) {
        ensureCreated();
        showPlacementState();
        return true;
    }
    if (!window_) return false;
    // The modal owner is enabled and raised before this window hides. Were it still disabled at
    // that moment, Windows would pass the activation to some other window, possibly one of another
    // program.
    if (modalOwner_ && modalOwner_->hasWindow()) {
        const HWND ownerWindow = modalOwner_->windowHandle();
        EnableWindow(ownerWindow, TRUE);
        SetWindowPos(ownerWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    platformApi->showWindowCommand(window_, hideIndex, true);
    return true;
}

void Win32WindowBackend::showPlacementState() {
    const int32_t state = owner()->placementState();
    // Bit 1 means minimised and bit 2 maximised. State 3 is a minimised window that comes back
    // maximised, which needs the restore flag of the placement; 0, 1 and 2 map to a plain show
    // command below.
    if (state == 3) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(window_, &placement);
        placement.showCmd = SW_MINIMIZE;
        placement.flags |= WPF_RESTORETOMAXIMIZED;
        SetWindowPlacement(window_, &placement);
        // The placement alone leaves a hidden window hidden here: it is shown minimised as well.
        platformApi->showWindowCommand(window_, minimisedIndex, true);
        return;
    }
    const int32_t index = state & 1 ? minimisedIndex : state & 2 ? maximisedIndex : normalIndex;
    platformApi->showWindowCommand(window_, index, true);
}

bool Win32WindowBackend::setStandalone(bool standalone) {
    if (!window_) return false;
    report(windowStandaloneChanged, [&](WindowEvent& e) { e.standalone = standalone; });
    // The owner window is chosen when the window is created, so the new setting takes effect
    // through a new window.
    recreate();
    return true;
}

bool Win32WindowBackend::setTopmost(bool topmost) {
    if (!window_) return false;
    report(windowTopmostChanged, [&](WindowEvent& e) { e.topmost = topmost; });
    SetWindowPos(window_, win32WindowTexts.topmostPlaces[topmost ? 1 : 0], 0, 0, 0, 0, zOrderOnlyFlags);
    return true;
}

bool Win32WindowBackend::setPlacementState(int32_t state) {
    // A hidden window is refused here; setVisible applies the owner's placement state when it
    // shows the window.
    if (!window_ || !IsWindowVisible(window_)) return false;
    report(windowPlacementChanged, [&](WindowEvent& e) { e.placementState = state; });
    showPlacementState();
    return true;
}

bool Win32WindowBackend::setWindowType(int32_t type) {
    if (!window_) return false;
    report(windowTypeChanged, [&](WindowEvent& e) { e.windowType = type; });
    rewriteStyles(windowTypeChanged);
    return true;
}

bool Win32WindowBackend::setOptions(int32_t options) {
    if (!window_) return false;
    report(windowOptionsChanged, [&](WindowEvent& e) { e.options = options; });
    rewriteStyles(windowOptionsChanged);
    return true;
}

void Win32WindowBackend::rewriteStyles(int32_t eventKind) {
    NativeWindow* w = owner();
    // The guard is up only while the styles are written. It comes down before notify on both
    // paths, so the event is handled with the guard off even when a write raises.
    styleGuard_ = true;
    try {
        const WindowStyles styles =
            windowStyleForKind(w->placementState(), w->windowType(),
                               windowOptionsForType(w->windowType(), w->options()), w->visible(), w->topmost());
        platformApi->setWindowLongPtr(window_, GWL_STYLE, styles.style);
        platformApi->setWindowLongPtr(window_, GWL_EXSTYLE, styles.exStyle);
        // Windows caches the frame data, so the new styles take full effect only after this call
        // with its frame-changed flag.
        SetWindowPos(window_, 0, 0, 0, 0, 0, restyleFlags);
    } catch (...) {
        styleGuard_ = false;
        notify(eventKind);
        throw;
    }
    styleGuard_ = false;
    notify(eventKind);
}

void Win32WindowBackend::flash() {
    // Ten flashes of caption and taskbar button, 50 milliseconds apart.
    FLASHWINFO info{sizeof info, window_, FLASHW_ALL, 10, 50};
    FlashWindowEx(&info);
}

void Win32WindowBackend::activate() {
    ZT_ASSERT(window_ != 0, "activating a backend without a window");
    SetActiveWindow(window_);
}

void Win32WindowBackend::handleCloseRequest() {
    // While a modal child is set the owner is not even asked, which matters because closeAction
    // may itself hide the window, as the one of RenderedNativeWindow does.
    const int32_t action = modalChild() ? closeDoesNothing : owner()->closeAction();
    switch (action) {
    case closeDoesNothing:
        break;
    case closeHides:
        owner()->setVisibleState(false);
        break;
    case closeHidesAndDestroysLater:
        owner()->setVisibleState(false);
        postDestroyLater();
        break;
    case closeMinimises:
        setPlacementState(1);
        break;
    default:
        ZT_FAIL("unknown close action " + std::to_string(action));
    }
}

void Win32WindowBackend::postDestroyLater() {
    // Posted rather than sent: the call returns before the message is handled, so the window
    // outlasts the code now running on it.
    platformApi->postMessage(window_, static_cast<UINT>(destroyLaterMessage), 0, 0);
}

void Win32WindowBackend::setCapture() {
    ZT_ASSERT(window_ != 0, "capturing the mouse without a window");
    SetCapture(window_);
    if (GetCapture() == window_) notify(windowCaptureChanged);
}

void Win32WindowBackend::releaseCapture() {
    ZT_ASSERT(window_ != 0, "releasing the mouse without a window");
    // A capture held by another window is left alone.
    if (GetCapture() == window_) ReleaseCapture();
}

void Win32WindowBackend::invalidateAll() {
    ZT_ASSERT(window_ != 0, "invalidating a backend without a window");
    // FALSE keeps Windows from erasing the background before the next painting, which would show
    // as flicker.
    InvalidateRect(window_, nullptr, FALSE);
}

void Win32WindowBackend::invalidateRect(const Rect& rect) {
    ZT_ASSERT(window_ != 0, "invalidating a backend without a window");
    const RECT r = toRect(rect);
    InvalidateRect(window_, &r, FALSE);
}

void Win32WindowBackend::clientRect(Rect& out) {
    ensureCreated();
    RECT r{};
    GetClientRect(window_, &r);
    out = {r.left, r.top, r.right, r.bottom};
}

PixelPoint Win32WindowBackend::clientOffset() {
    const PixelPoint origin = clientToScreen({0, 0});
    // With the bounds starting at (100, 50) and the client area at (108, 81) on the screen, the
    // offset is (8, 31).
    return {origin.x - owner()->bounds().left, origin.y - owner()->bounds().top};
}

HWND Win32WindowBackend::windowHandle() {
    // Asking for the handle creates the window; hasWindow tests for one without that effect.
    ensureCreated();
    return window_;
}

bool Win32WindowBackend::setLayeredImage(Image* image, int32_t opacity, bool) {
    ensureCreated();
    return setLayeredWindowImage(window_, image, opacity, true);
}

Color Win32WindowBackend::frameColour() {
    return windowBackgroundColour();
}

int32_t Win32WindowBackend::keyState(int32_t virtualKey) {
    // GetKeyState sets the high bit of its short for a key that is down, which makes the result
    // negative. The toggle state, as of caps lock, is not passed on: a key that is up answers 0
    // either way.
    return GetKeyState(virtualKey) < 0 ? 0x8001 : 0;
}

void Win32WindowBackend::showWithoutActivation(NativeWindow*) {
    ensureCreated();
    platformApi->showWindowCommand(window_, noActivateIndex, true);
    if (owner()->windowType() == 4) SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, zOrderOnlyFlags);
}

bool Win32WindowBackend::isForeground() {
    return window_ && GetForegroundWindow() == window_;
}

bool Win32WindowBackend::setProgress(int32_t kind, float fraction) {
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(progressFlags))) return false;
    // Flag and fraction are remembered even without a taskbar object, and taskbarButtonCreated
    // applies them once it has one.
    progressFlag_ = progressFlags[kind];
    progressFraction_ = fraction;
    if (!taskbarList_) return false;
    taskbarList_->SetProgressState(window_, progressFlag_);
    // Without progress there is no value to set, so the answer is false although the state has
    // been passed on.
    if (progressFlag_ < TBPF_NORMAL) return false;
    return SUCCEEDED(taskbarList_->SetProgressValue(window_, progressValue(fraction), 0x7FFFFFFF));
}

void Win32WindowBackend::taskbarButtonCreated() {
    // This can run again for the same window, so the object of the previous run is released before
    // a new one is requested.
    if (taskbarList_) taskbarList_->Release();
    taskbarList_ = nullptr;
    void* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &list)) || !list)
        return;
    taskbarList_ = static_cast<ITaskbarList3*>(list);
    taskbarList_->HrInit();
    taskbarList_->SetProgressState(window_, progressFlag_);
    if (progressFlag_ >= TBPF_NORMAL)
        taskbarList_->SetProgressValue(window_, progressValue(progressFraction_), 0x7FFFFFFF);
}

bool Win32WindowBackend::setImeState(const ImeState& state) {
    bool positionChanged = false, fontChanged = false;
    // An inactive state moves the composition window far away, so switching off reports a change
    // once and repeated inactive states report none.
    const POINT position = state.active ? POINT{state.caret.x, state.caret.y} : farAway;
    if (!(position == imePosition_)) {
        imePosition_ = position;
        positionChanged = true;
    }
    // The font is kept while inactive; coming back with the same face then only moves the
    // composition window.
    if (state.active && !sameFontFace(state.font, imeFont_)) {
        imeFont_ = state.font;
        fontChanged = true;
    }
    if (positionChanged || fontChanged) updateImeComposition(positionChanged, fontChanged);
    return positionChanged || fontChanged;
}

void Win32WindowBackend::updateImeComposition(bool position, bool font) {
    if (!position && !font) return;
    const HIMC context = ImmGetContext(window_);
    // Without an input context nothing is applied, but the position and font stay stored in the
    // members.
    if (!context) return;
    if (position) {
        const COMPOSITIONFORM form{CFS_POINT, imePosition_, {0, 0, 0, 0}};
        ImmSetCompositionWindow(context, &form);
    }
    LOGFONTW logFont{};
    if (font && fontSpecToLogFont(logFont, screenDpi().y, imeFont_.face, imeFont_.size, imeFont_.style))
        ImmSetCompositionFontW(context, &logFont);
    // Each context obtained from ImmGetContext has to be released for the same window.
    ImmReleaseContext(window_, context);
}

bool Win32WindowBackend::hasWindow() {
    return window_ != 0;
}

HWND Win32WindowBackend::ownerWindowForCreation() {
    NativeWindow* w = owner();
    // The first match wins: no owner for a standalone window unless its type is 4, then the modal
    // owner if it has a window, then the owner's own window, and last the application's hidden
    // window. Asking a backend of this class for its handle creates its window first if needed.
    if (w->standalone() && w->windowType() != 4) return 0;
    if (modalOwner_ && modalOwner_->hasWindow()) return modalOwner_->windowHandle();
    if (NativeWindow* ownerWindow = w->ownerWindow()) return ownerWindow->backend()->windowHandle();
    return platformApplication ? platformApplication->hiddenWindow() : 0;
}

void Win32WindowBackend::ensureCreated() {
    if (window_) return;
    registerWin32WindowClass();
    NativeWindow* w = owner();
    const WindowStyles styles =
        windowStyleForKind(w->placementState(), w->windowType(), windowOptionsForType(w->windowType(), w->options()),
                           w->visible(), w->topmost());
    const Rect& b = w->bounds();
    const WindowCreateParams params{
        win32WindowTexts.windowClass, w->title(), styles.style, styles.exStyle, b.left, b.top, b.width(), b.height(),
        ownerWindowForCreation()};
    HWND created = 0;
    {
        // beingCreated is a single variable shared by all backends, so the lock keeps two
        // creations from taking each other's window.
        CriticalSectionGuard guard(creationLock());
        beingCreated = this;
        // The routing of an earlier window is taken over, to go once the new window has one.
        const HWND earlier = std::exchange(routedWindow_, 0);
        if (earlier == 0) ZT_ASSERT(routedProcedure_ == nullptr, "a window routing without its window");
        routedProcedure_ = nullptr;
        try {
            // Windows sends the first messages before the creation call returns, so classProc runs
            // inside it and fills in window_, routedWindow_ and routedProcedure_.
            created = platformApi->createWindow(params, nullptr);
        } catch (...) {
            if (earlier) unrouteWindowProc(earlier);
            beingCreated = nullptr;
            throw;
        }
        if (earlier) unrouteWindowProc(earlier);
        // classProc normally takes the pointer; a creation that fails before any message arrives
        // would leave it set.
        beingCreated = nullptr;
    }
    // A handle alone is not enough: window_ stays 0 if classProc never tied the new window to this
    // backend.
    if (!created || !window_) raiseLastOSError();
    const Color frame = w->frameColour();
    const int32_t red = frame >> 16 & 0xFF, green = frame >> 8 & 0xFF, blue = frame & 0xFF;
    // The average of the channels decides: 0x202020 gives 32 and asks for a dark title bar,
    // 0xF0F0F0 gives 240 and does not. darkFrame_ becomes true only if the system accepted the
    // request.
    darkFrame_ = (red + green + blue) / 3 < 128 ? setDarkTitleBar(window_, true) : false;
    RECT normal{};
    platformApi->getWindowRectNormal(normal, window_);
    SetWindowPos(window_, 0, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                 boundsFlags);
    // WM_CHANGEUISTATE exists from Windows 2000 on, which is NT 5.0.
    if (osVersion.platformId == 2 && osVersion.major >= 5)
        platformApi->sendMessage(window_, WM_CHANGEUISTATE, hideKeyboardCues, 0);
}

LRESULT Win32WindowBackend::classProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Taking the pointer clears it, so only the first message binds a window, and one that arrives
    // with no backend waiting is answered with 0.
    Win32WindowBackend* self = std::exchange(beingCreated, nullptr);
    if (!self) return 0;
    self->window_ = window;
    self->routedWindow_ = window;
    self->routedProcedure_ = routeWindowProc(window, {windowProc, self});
    // From here on messages go straight to the routed procedure. The current one is passed to it
    // by hand below, so that the backend does not miss the window's first message.
    platformApi->setWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->routedProcedure_));
    return self->routedProcedure_(window, message, wParam, lParam);
}

void Win32WindowBackend::recreate() {
    // The owner keeps its state: a visible window is made visible again.
    silent_ = true;
    try {
        if (window_) platformApi->destroyWindow(window_);
    } catch (...) {
        silent_ = false;
        throw;
    }
    silent_ = false;
    // ensureCreated returns at once while window_ is set, so it has to be cleared first.
    // routedWindow_ stays, for ensureCreated to take over and remove.
    window_ = 0;
    paintedOnce_ = false;
    ensureCreated();
}

} // namespace zt
