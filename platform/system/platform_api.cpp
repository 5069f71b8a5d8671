/*
 * Implements the window-system table, mostly as thin forwards to the wide-character Win32 calls,
 * with extra steps where a call needs preparation or its result needs converting. initPlatformApi
 * must come first: it records the main thread and points platformApi at the default table, and the
 * free defWindowProc goes through that pointer without a test. The desktop window manager
 * functions stand outside the table. They load their library and look up each entry point on first
 * use, under a lock, and finishPlatformApi undoes this so that a later use starts afresh.
 */
#include "platform/system/platform_api.h"

#include <algorithm>
#include <mutex>

#include "host/d3d9/d3d9.h"
#include "host/gdi/window_painting.h"
#include "host/winsys/driver.h"
#include "host/winsys/libraries.h"
#include "host/winsys/messages.h"
#include "host/winsys/system_services.h"
#include "host/winsys/windows.h"
#include "platform/platform_texts.h"

namespace zt {

using namespace host;

PlatformApi* platformApi = nullptr;
uint32_t mainThreadId = 0;

namespace {

// Show commands by show index.
constexpr int32_t showCommands[] = {
    SW_HIDE,          SW_SHOWNORMAL,      SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_SHOWNOACTIVATE, SW_SHOW,
    SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE, SW_SHOWNA,        SW_RESTORE,       SW_SHOWNOACTIVATE, SW_SHOWNORMAL,
};

// Remembers failures as well as successes: loadTried stops repeated loading of a missing library,
// and each looked flag stops repeated searches for a missing entry point. The one lock guards all
// the other fields.
struct DwmBinding {
    std::mutex lock;
    bool loadTried = false;
    HMODULE library = 0;
    bool compositionLooked = false;
    DwmIsCompositionEnabledProc composition = nullptr;
    bool attributeLooked = false;
    DwmSetWindowAttributeProc attribute = nullptr;
};

// Built on the first call, so it does not depend on the order in which static objects of different
// source files are constructed.
DwmBinding& dwm() {
    static DwmBinding binding;
    return binding;
}

// Binds an entry point of the desktop window manager on its first use; null when missing.
template <typename Proc> Proc bindDwm(bool DwmBinding::*looked, Proc DwmBinding::*proc, const char* name) {
    DwmBinding& b = dwm();
    // The lock covers the lookup but not the later call through the returned pointer, so such
    // calls must be over before finishPlatformApi unloads the library.
    std::lock_guard guard(b.lock);
    if (!b.loadTried) {
        b.loadTried = true;
        b.library = LoadLibraryW(platformTexts.dwmLibrary);
    }
    // Without the library the flag stays false and the pointer null, which the callers turn into
    // E_NOTIMPL.
    if (!(b.*looked) && b.library) {
        b.*looked = true;
        b.*proc = reinterpret_cast<Proc>(GetProcAddress(b.library, name));
    }
    return b.*proc;
}

} // namespace

// A buffer from here goes back through freeWideBuffer, which uses delete[]. A replacement class
// that overrides one of the two has to override the other to match.
char16_t* PlatformApi::allocWideBuffer(std::size_t count) {
    return new char16_t[count];
}

char16_t* PlatformApi::copyToWideBuffer(const String& text) {
    if (text.empty()) return nullptr;
    char16_t* buffer = allocWideBuffer(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return buffer;
}

void PlatformApi::textFromWideBuffer(String& text, const char16_t* buffer, int32_t length) {
    if (!buffer)
        text.clear();
    else if (length < 0)
        text = buffer;
    else
        text.assign(buffer, static_cast<std::size_t>(length));
}

void PlatformApi::freeWideBuffer(char16_t* buffer) {
    delete[] buffer;
}

ATOM PlatformApi::registerClass(const WNDCLASSEXW& record) {
    return RegisterClassExW(&record);
}

bool PlatformApi::unregisterClass(const String& className, HINSTANCE instance) {
    return UnregisterClassW(className.c_str(), instance);
}

// Windows are created for the executable's own module, so a class has to be registered with that
// instance, or be a global one, to be found here.
HWND PlatformApi::createWindow(const WindowCreateParams& p, void* creationParam) {
    return CreateWindowExW(p.exStyle, p.className.c_str(), p.title.c_str(), p.style, p.x, p.y, p.width, p.height,
                           p.parent, 0, GetModuleHandleW(nullptr), creationParam);
}

bool PlatformApi::destroyWindow(HWND window) {
    return DestroyWindow(window);
}

// The result depends on the path: a direct call returns what ShowWindow does, whether the window
// was visible before, while the placement path tells whether the change succeeded.
bool PlatformApi::showWindowCommand(HWND window, int32_t showIndex, bool direct) {
    int32_t command = showCommandOfIndex(showIndex);
    if (command < 0) return false;
    if (direct) return ShowWindow(window, command);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // The current placement is read first so that writing it back changes the show command and
    // keeps the positions. The length must be filled in beforehand, or the call fails.
    if (!GetWindowPlacement(window, &placement)) return false;
    placement.showCmd = static_cast<UINT>(command);
    return SetWindowPlacement(window, &placement);
}

LRESULT PlatformApi::callWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(procedure, window, message, wParam, lParam);
}

LRESULT PlatformApi::defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

bool PlatformApi::getMessage(MSG& message, HWND window, UINT first, UINT last) {
    return GetMessageW(&message, window, first, last) != 0;
}

bool PlatformApi::peekMessage(MSG& message, HWND window, UINT first, UINT last, bool remove) {
    return PeekMessageW(&message, window, first, last, remove ? PM_REMOVE : PM_NOREMOVE);
}

bool PlatformApi::postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(window, message, wParam, lParam);
}

LRESULT PlatformApi::sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(window, message, wParam, lParam);
}

bool PlatformApi::notifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendNotifyMessageW(window, message, wParam, lParam);
}

bool PlatformApi::translateMessage(const MSG& message) {
    return TranslateMessage(&message);
}

LRESULT PlatformApi::dispatchMessage(const MSG& message) {
    return DispatchMessageW(&message);
}

void PlatformApi::getWindowText(String& text, HWND window) {
    int32_t length = GetWindowTextLengthW(window);
    text.clear();
    if (length <= 0) return;
    // Room for the terminating zero, and one unit to spare for a text that grew meanwhile.
    String buffer(static_cast<std::size_t>(length) + 2, u'\0');
    int32_t copied = GetWindowTextW(window, buffer.data(), length + 2);
    // For a reported length of 5 the buffer holds 7 units and up to 6 can be copied; the clamp
    // cuts that to 5. The text is thus never longer than first measured, and a copy of 0 units
    // gives an empty one.
    text.assign(buffer.data(), static_cast<std::size_t>(std::clamp(copied, 0, length)));
}

bool PlatformApi::setWindowText(HWND window, const String& text) {
    return SetWindowTextW(window, text.c_str());
}

LONG_PTR PlatformApi::getWindowLongPtr(HWND window, int32_t index) {
    return GetWindowLongPtrW(window, index);
}

LONG_PTR PlatformApi::setWindowLongPtr(HWND window, int32_t index, LONG_PTR value) {
    return SetWindowLongPtrW(window, index, value);
}

void PlatformApi::getWindowRectNormal(RECT& rect, HWND window) {
    if (IsIconic(window)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(window, &placement);
        rect = placement.rcNormalPosition;
    } else {
        GetWindowRect(window, &rect);
    }
    // The style is tested before the parent is fetched because, for a top-level window, the same
    // index gives the owner, whose client area must not shift the rectangle. Both queries go
    // through the table in use, so a replacement sees them.
    if (!(platformApi->getWindowLongPtr(window, GWL_STYLE) & WS_CHILD)) return;
    HWND parent = static_cast<HWND>(platformApi->getWindowLongPtr(window, GWLP_HWNDPARENT));
    if (!parent) return;
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    // Each corner is converted on its own. With the parent's client origin at (100, 50), the
    // screen rectangle (110, 70, 160, 90) becomes (10, 20, 60, 40).
    ScreenToClient(parent, &topLeft);
    ScreenToClient(parent, &bottomRight);
    rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

int32_t PlatformApi::messageBox(HWND window, const String& text, const String& caption, uint32_t flags) {
    return MessageBoxW(window, text.c_str(), caption.c_str(), flags);
}

UINT PlatformApi::registerWindowMessage(const String& name) {
    return RegisterWindowMessageW(name.c_str());
}

PlatformApi& defaultPlatformApi() {
    static PlatformApi api;
    return api;
}

// The table has 12 entries, so 0 to 11 are valid and 12 gives -1. Index 0 gives SW_HIDE, which is
// 0 itself, so callers must test for a negative value and not for zero.
int32_t showCommandOfIndex(int32_t showIndex) {
    if (showIndex < 0 || showIndex >= static_cast<int32_t>(std::size(showCommands))) return -1;
    return showCommands[showIndex];
}

LRESULT defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return platformApi->defWindowProc(window, message, wParam, lParam);
}

HRESULT dwmIsCompositionEnabled(bool& enabled) {
    auto proc = bindDwm(&DwmBinding::compositionLooked, &DwmBinding::composition, "DwmIsCompositionEnabled");
    // The caller's flag stays untouched on this path, so the result has to be checked before the
    // flag is used.
    if (!proc) return E_NOTIMPL;
    BOOL on = FALSE;
    HRESULT result = proc(&on);
    enabled = on != FALSE;
    return result;
}

HRESULT dwmSetWindowAttribute(HWND window, uint32_t attribute, const void* data, uint32_t size) {
    auto proc = bindDwm(&DwmBinding::attributeLooked, &DwmBinding::attribute, "DwmSetWindowAttribute");
    return proc ? proc(window, attribute, data, size) : E_NOTIMPL;
}

HRESULT createD3D9ExThunk(uint32_t sdkVersion, IDirect3D9Ex** direct3D) {
    return Direct3DCreate9Ex(sdkVersion, direct3D);
}

void initPlatformApi() {
    mainThreadId = GetCurrentThreadId();
    useDriverOnThisThread();
    connectWindowGraphics();
    platformApi = &defaultPlatformApi();
}

void finishPlatformApi() {
    DwmBinding& b = dwm();
    std::lock_guard guard(b.lock);
    if (b.library) FreeLibrary(b.library);
    b.library = 0;
    // The flags and pointers are cleared together with the library. Otherwise bindDwm would go on
    // returning pointers into an unloaded library; now the next use loads it and looks them up
    // again.
    b.loadTried = b.compositionLooked = b.attributeLooked = false;
    b.composition = nullptr;
    b.attribute = nullptr;
}

} // namespace zt
