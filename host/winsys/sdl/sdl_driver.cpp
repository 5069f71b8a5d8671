#include "host/winsys/sdl/sdl_driver.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/kernel/file_names.h"
#include "host/winsys/activation.h"
#include "host/winsys/clipboard.h"
#include "host/winsys/graphics_layer.h"
#include "host/winsys/keyboard.h"
#include "host/winsys/messages.h"
#include "host/winsys/painting.h"
#include "host/winsys/sdl/key_codes.h"
#include "host/winsys/sdl/message_box_layout.h"
#include "host/winsys/sdl/x_screen.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"
#include "host/winsys/winsys_constants.h"

namespace host::sdl {

namespace {

DWORD styleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

DWORD exStyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
}

HWND ownerOf(HWND window) {
    return static_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT));
}

// A caption or a sizing frame gives the window manager's frame; so does an overlapped window,
// which always has a caption. Popups without them show only what they draw.
bool decorated(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) || !(style & WS_POPUP);
}

// Where the client area lies in the window rectangle (its place in the store).
POINT clientOffset(HWND window, RECT& outer) {
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {origin.x - outer.left, origin.y - outer.top};
}

// The widths of the window manager's frame around an SDL window: left, top, right, bottom.
RECT reportedFrame(SDL_Window* sdl) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0) return {};
    return {left, top, right, bottom};
}

// Shows the icon's pixels on the window; an icon without them leaves the one shown (SDL removes none).
void showIcon(SDL_Window* sdl, HICON icon) {
    CursorShape shape;
    if (!iconPixels(icon, shape) || shape.width <= 0 || shape.height <= 0 ||
        shape.pixels.size() != static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.height))
        return;
    // Straight alpha, 0xAARRGGBB in each word: what SDL's ARGB8888 holds.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(shape.pixels.data(), shape.width, shape.height, 32,
                                                              shape.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(sdl, surface);
    SDL_FreeSurface(surface);
}

// The system's cursors by their IDC_ numbers, as SDL draws them; the others show the arrow.
SDL_SystemCursor systemCursorOf(uintptr_t id) {
    struct Pair {
        uintptr_t id;
        SDL_SystemCursor cursor;
    };
    static constexpr Pair pairs[] = {
        {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},       {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
        {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},         {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
        {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE}, {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},
        {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},     {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},
        {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},   {IDC_NO, SDL_SYSTEM_CURSOR_NO},
        {IDC_HAND, SDL_SYSTEM_CURSOR_HAND},         {IDC_APPSTARTING, SDL_SYSTEM_CURSOR_WAITARROW},
    };
    for (const Pair& p : pairs)
        if (p.id == id) return p.cursor;
    return SDL_SYSTEM_CURSOR_ARROW;
}

// A cursor of the shape's pixels with its hot spot; null when SDL cannot make it.
SDL_Cursor* drawnCursor(const CursorShape& shape) {
    if (shape.width <= 0 || shape.height <= 0 ||
        shape.pixels.size() != static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.height))
        return nullptr;
    std::vector<uint32_t> pixels = shape.pixels;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), shape.width, shape.height, 32,
                                                              shape.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, shape.hotSpot.x, shape.hotSpot.y);
    SDL_FreeSurface(surface);
    return cursor;
}

// The characters of keys that SDL types nothing for; none for the others.
char16_t controlCharacter(UINT key, bool ctrl) {
    if (ctrl && key >= 'A' && key <= 'Z') return static_cast<char16_t>(key - 'A' + 1);
    switch (key) {
    case VK_RETURN:
        return u'\r';
    case VK_BACK:
        return u'\b';
    case VK_TAB:
        return u'\t';
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

// The longest a key's text waits for TranslateMessage: a program that translates no keys keeps none.
constexpr std::size_t typedKeysKept = 64;

std::string titleOf(HWND window) {
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int32_t>(text.size()))));
    return nativeName(text);
}

} // namespace

std::unique_ptr<SdlDriver> SdlDriver::start(std::string& error) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, sdlVideoBackend);
    // The program decides when it ends, not the closing of its last window.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The click that brings a window of ours forward reaches it, as the system's first click does.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    const uint32_t wake = SDL_RegisterEvents(1);
    if (wake == static_cast<uint32_t>(-1)) {
        error = SDL_GetError();
        return nullptr;
    }
    // Typed text comes as SDL's text events from the start, an input method's results with it.
    SDL_StartTextInput();
    return std::unique_ptr<SdlDriver>(new SdlDriver(wake));
}

SdlDriver::SdlDriver(uint32_t wakeEvent)
    : wakeEvent_(wakeEvent)
    , screenDpi_(xScreenDpi()) {}

// SDL's video stays open to the end of the process: the GL driver it loaded for the windows
// stays loaded with it.
SdlDriver::~SdlDriver() {
    std::lock_guard guard(lock_);
    for (auto& [handle, shown] : windows_) SDL_DestroyWindow(shown.window);
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
    for (auto& [id, cursor] : systemCursors_) SDL_FreeCursor(cursor);
    if (drawnCursor_) SDL_FreeCursor(drawnCursor_);
    SDL_EnableScreenSaver();
}

SDL_Window* SdlDriver::sdlWindow(HWND window) const {
    std::lock_guard guard(lock_);
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.window;
}

HWND SdlDriver::windowOfId(uint32_t id) const {
    SDL_Window* sdl = SDL_GetWindowFromID(id);
    std::lock_guard guard(lock_);
    for (const auto& [handle, shown] : windows_)
        if (shown.window == sdl) return handle;
    return 0;
}

void SdlDriver::windowCreated(HWND) {}

void SdlDriver::windowDestroyed(HWND window) {
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard guard(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        sdl = it->second.window;
        windows_.erase(it);
    }
    SDL_DestroyWindow(sdl);
}

SDL_Window* SdlDriver::createWindow(HWND window) {
    const DWORD style = styleOf(window), ex = exStyleOf(window);
    // The client area of the normal place; a window shown minimised or maximised goes there first.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    RECT outer;
    const POINT offset = clientOffset(window, outer);
    RECT client;
    GetClientRect(window, &client);
    POINT origin{outer.left + offset.x, outer.top + offset.y};
    if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        const RECT& normal = placement.rcNormalPosition;
        origin = {normal.left, normal.top};
        client = {0, 0, normal.right - normal.left, normal.bottom - normal.top};
    }
    // A window manager puts a new window's frame, not its client area, where the window asks to
    // be; SDL's later moves place the client area. The frame is taken to be the last one seen.
    if (decorated(style)) {
        std::lock_guard guard(lock_);
        origin.x -= decoratedFrame_.left;
        origin.y -= decoratedFrame_.top;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
    if (!decorated(style)) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (ex & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_UTILITY;
    // The taskbar shows unowned windows that are not tool windows, and windows that ask for it.
    if (!(ex & WS_EX_APPWINDOW) && (ownerOf(window) || (ex & WS_EX_TOOLWINDOW))) flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (ex & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* sdl = SDL_CreateWindow(titleOf(window).c_str(), origin.x, origin.y, std::max(1, int(client.right)),
                                       std::max(1, int(client.bottom)), flags);
    if (!sdl) return nullptr;
    std::lock_guard guard(lock_);
    Shown& shown = windows_[window];
    shown.window = sdl;
    shown.presenter = createSurfacePresenter(sdl);
    return sdl;
}

void SdlDriver::windowChanged(HWND window, const RECT&, bool visible) {
    if (styleOf(window) & WS_CHILD) return;
    SDL_Window* sdl = sdlWindow(window);
    bool placed = false;
    if (!sdl) {
        if (!visible) return;
        sdl = createWindow(window);
        if (!sdl) return;
        placed = true;
    }
    follow(window, sdl, placed);
}

void SdlDriver::follow(HWND window, SDL_Window* sdl, bool placed) {
    const DWORD style = styleOf(window), ex = exStyleOf(window);
    Uint32 flags = SDL_GetWindowFlags(sdl);
    if (!(style & WS_VISIBLE)) {
        if (!(flags & SDL_WINDOW_HIDDEN)) SDL_HideWindow(sdl);
        return;
    }
    if (!(style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(sdl);
        // The window manager puts a restored window back where it was, which the core still has;
        // SDL would place it by the maximised frame until the restored one is reported.
        if (flags & SDL_WINDOW_MAXIMIZED) placed = true;
        RECT outer, client;
        const POINT offset = clientOffset(window, outer);
        GetClientRect(window, &client);
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(sdl, &x, &y);
        SDL_GetWindowSize(sdl, &w, &h);
        if (client.right > 0 && client.bottom > 0 && (w != client.right || h != client.bottom))
            SDL_SetWindowSize(sdl, client.right, client.bottom);
        if (!placed && (x != outer.left + offset.x || y != outer.top + offset.y))
            SDL_SetWindowPosition(sdl, outer.left + offset.x, outer.top + offset.y);
        flags = SDL_GetWindowFlags(sdl);
    }
    // A window minimised on the display is hidden there too, and stays so while it is minimised.
    const bool minimisedThere = (style & WS_MINIMIZE) && (flags & SDL_WINDOW_MINIMIZED);
    if ((flags & SDL_WINDOW_HIDDEN) && !minimisedThere) {
        // Activation, when the show brings it, follows at once (windowActivated).
        const bool inactive = GetActiveWindow() != window;
        {
            std::lock_guard guard(lock_);
            windows_[window].shownInactive = inactive;
        }
        SDL_ShowWindow(sdl);
    }
    if ((style & WS_MINIMIZE) && !(flags & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(sdl);
    if ((style & WS_MAXIMIZE) && !(flags & SDL_WINDOW_MAXIMIZED)) SDL_MaximizeWindow(sdl);
    const bool topmost = ex & WS_EX_TOPMOST;
    if (topmost != bool(flags & SDL_WINDOW_ALWAYS_ON_TOP))
        SDL_SetWindowAlwaysOnTop(sdl, topmost ? SDL_TRUE : SDL_FALSE);
    const bool resizable = style & WS_THICKFRAME;
    if (resizable != bool(flags & SDL_WINDOW_RESIZABLE)) SDL_SetWindowResizable(sdl, resizable ? SDL_TRUE : SDL_FALSE);
    const bool bordered = decorated(style);
    if (bordered != !(flags & SDL_WINDOW_BORDERLESS)) SDL_SetWindowBordered(sdl, bordered ? SDL_TRUE : SDL_FALSE);
    // A window shown modally for its owner (which is disabled meanwhile) stays above it.
    const HWND owner = ownerOf(window);
    SDL_Window* ownerSdl = owner && !IsWindowEnabled(owner) ? sdlWindow(owner) : nullptr;
    bool modal = false;
    // The class's icon, looked at again whenever the window changes: the class may have another.
    const auto icon = static_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    bool newIcon = false;
    {
        std::lock_guard guard(lock_);
        Shown& shown = windows_[window];
        modal = ownerSdl && shown.modalFor != owner;
        if (modal) shown.modalFor = owner;
        newIcon = shown.icon != icon;
        shown.icon = icon;
    }
    if (modal) SDL_SetWindowModalFor(sdl, ownerSdl);
    if (newIcon) showIcon(sdl, icon);
}

void SdlDriver::windowTextChanged(HWND window, const std::u16string& text) {
    if (SDL_Window* sdl = sdlWindow(window)) SDL_SetWindowTitle(sdl, nativeName(text).c_str());
}

int32_t SdlDriver::messageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT flags) {
    const MessageBoxLayout layout = messageBoxLayout(flags);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const MessageBoxButton& b : layout.buttons) {
        Uint32 keys = 0;
        if (b.answer == layout.defaultAnswer) keys |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.answer == layout.escapeAnswer) keys |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({keys, b.answer, b.text});
    }
    const std::string title = nativeName(caption), message = nativeName(text);
    const Uint32 kind = layout.kind == MessageBoxKind::error     ? SDL_MESSAGEBOX_ERROR
                        : layout.kind == MessageBoxKind::warning ? SDL_MESSAGEBOX_WARNING
                                                                 : SDL_MESSAGEBOX_INFORMATION;
    const SDL_MessageBoxData data{kind | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                  sdlWindow(owner),
                                  title.c_str(),
                                  message.c_str(),
                                  static_cast<int>(buttons.size()),
                                  buttons.data(),
                                  nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return 0;
    return messageBoxAnswer(layout, pressed);
}

std::vector<DisplayInfo> SdlDriver::displays() {
    std::vector<DisplayInfo> all;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect b, usable;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = b;
        DisplayInfo d;
        d.bounds = {b.x, b.y, b.x + b.w, b.y + b.h};
        d.workArea = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
        d.primary = all.empty();
        d.deviceName = "\\\\.\\DISPLAY" + std::to_string(i + 1);
        float diagonal = 0, horizontal = 0, vertical = 0;
        if (SDL_GetDisplayDPI(i, &diagonal, &horizontal, &vertical) == 0 && horizontal > 0)
            d.dpi = static_cast<int32_t>(horizontal + 0.5f);
        else
            d.dpi = screenDpi_ > 0 ? screenDpi_ : 96;
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
            d.refreshRate = mode.refresh_rate;
            // Pixels of four bytes are 32-bit pixels to the system, whatever their padding.
            d.bitsPerPixel =
                SDL_BYTESPERPIXEL(mode.format) == 4 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
            d.greenBits16 = mode.format == SDL_PIXELFORMAT_RGB555 ? 5 : 6;
        } else {
            d.refreshRate = 0;
        }
        all.push_back(d);
    }
    if (all.empty()) all.push_back(DisplayInfo{});
    return all;
}

FrameMetrics SdlDriver::frameMetrics() {
    std::lock_guard guard(lock_);
    const RECT& f = decoratedFrame_;
    return {f.left, f.bottom, std::max(0, int(f.top - f.bottom))};
}

bool SdlDriver::windowFrame(HWND window, RECT& widths) {
    const bool maximised = styleOf(window) & WS_MAXIMIZE;
    std::lock_guard guard(lock_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    const std::optional<RECT>& frame = maximised ? it->second.maximisedFrame : it->second.normalFrame;
    if (!frame) return false;
    widths = *frame;
    return true;
}

POINT SdlDriver::cursorPos() {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
}

void SdlDriver::moveCursor(POINT point) {
    SDL_WarpMouseGlobal(point.x, point.y);
}

void SdlDriver::cursorChanged(const CursorShape* shape) {
    if (!shape) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* cursor = nullptr;
    SDL_Cursor* replaced = nullptr;
    if (shape->standardId) {
        auto it = systemCursors_.find(shape->standardId);
        if (it == systemCursors_.end()) {
            cursor = SDL_CreateSystemCursor(systemCursorOf(shape->standardId));
            if (cursor) systemCursors_[shape->standardId] = cursor;
        } else {
            cursor = it->second;
        }
    } else if ((cursor = drawnCursor(*shape))) {
        replaced = std::exchange(drawnCursor_, cursor);
    }
    if (!cursor) return;
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
    if (replaced) SDL_FreeCursor(replaced);
}

std::u16string SdlDriver::keyCharacters(const MSG& keyDown, const uint8_t keyState[256]) {
    std::u16string text;
    {
        std::lock_guard guard(lock_);
        auto it = std::find_if(typed_.begin(), typed_.end(),
                               [&](const TypedKey& t) { return t.key == keyDown.wParam && t.param == keyDown.lParam; });
        if (it != typed_.end()) {
            text = it->text;
            typed_.erase(typed_.begin(), it + 1);
        }
    }
    const bool ctrl = keyState[VK_CONTROL] & 0x80, alt = keyState[VK_MENU] & 0x80;
    // Ctrl with Alt is AltGr, which types the layout's third characters.
    const UINT key = static_cast<UINT>(keyDown.wParam & 0xFF);
    if (ctrl && !alt) {
        const char16_t c = controlCharacter(key, true);
        return c ? std::u16string(1, c) : std::u16string();
    }
    if (!text.empty()) return text;
    const char16_t c = controlCharacter(key, false);
    return c ? std::u16string(1, c) : std::u16string();
}

bool SdlDriver::keepDisplayOn(bool on) {
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    return true;
}

void SdlDriver::windowActivated(HWND window) {
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard guard(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        it->second.shownInactive = false;
        sdl = it->second.window;
    }
    const Uint32 flags = SDL_GetWindowFlags(sdl);
    if (!(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_INPUT_FOCUS))) SDL_RaiseWindow(sdl);
}

void SdlDriver::flashWindow(HWND window, DWORD flags, UINT, DWORD) {
    SDL_Window* sdl = sdlWindow(window);
    if (!sdl) return;
    const SDL_FlashOperation operation = flags == FLASHW_STOP                             ? SDL_FLASH_CANCEL
                                         : (flags & FLASHW_TIMERNOFG) == FLASHW_TIMERNOFG ? SDL_FLASH_UNTIL_FOCUSED
                                                                                          : SDL_FLASH_BRIEFLY;
    SDL_FlashWindow(sdl, operation);
}

// SDL captures for the window under the pointer while one of ours has the keyboard.
void SdlDriver::mouseCaptured(HWND window) {
    SDL_CaptureMouse(window && sdlWindow(window) ? SDL_TRUE : SDL_FALSE);
}

void SdlDriver::imeCompositionWindow(HWND, POINT position) {
    SDL_Rect r{position.x, position.y, 1, std::max(1, int(imeFontHeight_))};
    SDL_SetTextInputRect(&r);
}

void SdlDriver::imeCompositionFont(HWND, const LOGFONTW& font) {
    imeFontHeight_ = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
}

HWND SdlDriver::keyTarget(uint32_t windowId) const {
    const HWND active = GetActiveWindow();
    return active ? active : windowOfId(windowId);
}

WPARAM SdlDriver::mouseKeys() const {
    WPARAM keys = buttons_;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
    if (mod & KMOD_CTRL) keys |= MK_CONTROL;
    return keys;
}

bool SdlDriver::keyEvent(const SDL_Event& event) {
    const SDL_KeyboardEvent& e = event.key;
    const KeyCode* known = keyCodeOf(e.keysym.scancode);
    const HWND window = known ? keyTarget(e.windowID) : 0;
    if (!window) return false;
    KeyCode key = *known;
    if (!(e.keysym.mod & KMOD_NUM)) key.virtualKey = keypadKeyWithoutNumLock(key.virtualKey);
    // A letter's virtual key is the one the layout puts on the key.
    const SDL_Keycode sym = e.keysym.sym;
    if (key.virtualKey >= 'A' && key.virtualKey <= 'Z' && sym >= 'a' && sym <= 'z')
        key.virtualKey = static_cast<UINT>(sym - 'a' + 'A');
    const bool released = e.type == SDL_KEYUP;
    const bool alt = key.virtualKey == VK_MENU;
    // SDL's modifiers already leave out a modifier being released.
    const bool altHeld = (e.keysym.mod & KMOD_ALT) || (alt && !released);
    const bool ctrlHeld = e.keysym.mod & KMOD_CTRL;
    // Alt makes system keys (with Ctrl it is AltGr, which types), as do F10 and Alt's own release.
    const bool system = (altHeld && !ctrlHeld) || key.virtualKey == VK_F10 || (alt && released && !ctrlHeld);
    const UINT message = released ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    const MSG m{window,        message,    key.virtualKey, keyMessageParam(key, altHeld, e.repeat != 0, released),
                messageTime(), cursorPos()};
    queueInputMessage(m);
    if (released) return false;
    std::lock_guard guard(lock_);
    typed_.push_back({m.wParam, m.lParam, {}});
    if (typed_.size() > typedKeysKept) typed_.pop_front();
    return true;
}

void SdlDriver::textEvent(const SDL_Event& event, bool followsKey) {
    const std::u16string text = wideName(event.text.text);
    if (followsKey) {
        std::lock_guard guard(lock_);
        if (!typed_.empty()) typed_.back().text += text;
        return;
    }
    HWND target = GetFocus();
    if (!target) target = keyTarget(event.text.windowID);
    if (!target) return;
    const POINT at = cursorPos();
    for (char16_t c : text) queueInputMessage({target, WM_CHAR, c, 1, messageTime(), at});
}

void SdlDriver::motionEvent(const SDL_Event& event) {
    const SDL_MouseMotionEvent& e = event.motion;
    const HWND window = windowOfId(e.windowID);
    if (!window) return;
    queueInputMessage({window, WM_MOUSEMOVE, mouseKeys(), MAKELPARAM(e.x, e.y), messageTime(), cursorPos()});
}

void SdlDriver::buttonEvent(const SDL_Event& event) {
    const SDL_MouseButtonEvent& e = event.button;
    struct Button {
        WPARAM held;
        UINT down;
        WORD x;
    };
    Button b{};
    switch (e.button) {
    case SDL_BUTTON_LEFT:
        b = {MK_LBUTTON, WM_LBUTTONDOWN, 0};
        break;
    case SDL_BUTTON_MIDDLE:
        b = {MK_MBUTTON, WM_MBUTTONDOWN, 0};
        break;
    case SDL_BUTTON_RIGHT:
        b = {MK_RBUTTON, WM_RBUTTONDOWN, 0};
        break;
    case SDL_BUTTON_X1:
        b = {MK_XBUTTON1, WM_XBUTTONDOWN, XBUTTON1};
        break;
    case SDL_BUTTON_X2:
        b = {MK_XBUTTON2, WM_XBUTTONDOWN, XBUTTON2};
        break;
    default:
        return;
    }
    const bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
    if (pressed)
        buttons_ |= b.held;
    else
        buttons_ &= ~b.held;
    const HWND window = windowOfId(e.windowID);
    if (!window) return;
    // Every second click of a run is a double click (the core gives it as a press to classes
    // that do not ask for them).
    const UINT message = !pressed ? b.down + 1 : e.clicks % 2 == 0 ? b.down + 2 : b.down;
    const WPARAM wParam = mouseKeys() | (b.x ? MAKEWPARAM(0, b.x) : 0);
    queueInputMessage({window, message, wParam, MAKELPARAM(e.x, e.y), messageTime(), cursorPos()});
}

void SdlDriver::wheelEvent(const SDL_Event& event) {
    const SDL_MouseWheelEvent& e = event.wheel;
    const float y = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.preciseY : e.preciseY;
    wheelCarry_ += static_cast<double>(y) * WHEEL_DELTA;
    // The high word holds the delta: more at once waits for the next event.
    const auto delta = static_cast<int32_t>(std::clamp(wheelCarry_, -32767.0, 32767.0));
    wheelCarry_ -= delta;
    if (delta == 0) return;
    HWND target = GetFocus();
    if (!target) target = keyTarget(e.windowID);
    if (!target) return;
    const POINT at = cursorPos();
    queueInputMessage({target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int32_t>(mouseKeys()), delta),
                       MAKELPARAM(at.x, at.y), messageTime(), at});
}

void SdlDriver::followFocus(HWND gained, bool activeLost) {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (gained && focus == sdlWindow(gained)) {
        bool inactive = true;
        {
            std::lock_guard guard(lock_);
            auto it = windows_.find(gained);
            inactive = it == windows_.end() || it->second.shownInactive;
        }
        if (!inactive && gained != GetActiveWindow() && IsWindowVisible(gained) && IsWindowEnabled(gained))
            SetActiveWindow(gained);
        return;
    }
    if (activeLost && !focus) SetActiveWindow(0);
}

void SdlDriver::pumpEvents() {
    // The core's answers to one event may pump again (a modal loop inside a close request); each
    // call takes the events that are there.
    std::vector<HWND> hidden;
    SDL_Event event;
    applyClipboardText();
    bool clipboardChanged = false;
    HWND gained = 0;
    bool activeLost = false;
    // Text that comes right after a key down is that key's.
    bool afterKey = false;
    while (SDL_PollEvent(&event)) {
        const bool keyBefore = std::exchange(afterKey, false);
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            afterKey = keyEvent(event);
            continue;
        case SDL_TEXTINPUT:
            textEvent(event, keyBefore);
            afterKey = keyBefore;
            continue;
        case SDL_MOUSEMOTION:
            motionEvent(event);
            continue;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            buttonEvent(event);
            continue;
        case SDL_MOUSEWHEEL:
            wheelEvent(event);
            continue;
        case SDL_CLIPBOARDUPDATE:
            clipboardChanged = true;
            continue;
        default:
            break;
        }
        if (event.type == wakeEvent_) wakePending_ = false;
        if (event.type != SDL_WINDOWEVENT) continue;
        const HWND window = windowOfId(event.window.windowID);
        if (!window) continue;
        if (event.window.event == SDL_WINDOWEVENT_HIDDEN)
            hidden.push_back(window);
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            gained = window;
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            activeLost = activeLost || window == GetActiveWindow();
        else
            windowEvent(window, event);
    }
    for (HWND window : hidden) followHidden(window);
    if (gained || activeLost) followFocus(gained, activeLost);
    // SDL tells of no new frame by an event of its own: a window manager may frame a window after
    // the events of its mapping.
    std::vector<HWND> shown;
    {
        std::lock_guard guard(lock_);
        for (const auto& [handle, s] : windows_) shown.push_back(handle);
    }
    for (HWND window : shown)
        if (frameChanged(window)) takePlace(window);
    if (clipboardChanged) clipboardUpdated();
}

void SdlDriver::windowEvent(HWND window, const SDL_Event& event) {
    const SDL_WindowEvent& e = event.window;
    switch (e.event) {
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        takePlace(window);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!IsIconic(window)) ShowWindow(window, SW_MINIMIZE);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!IsZoomed(window)) ShowWindow(window, SW_SHOWMAXIMIZED);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (IsIconic(window) || IsZoomed(window)) ShowWindow(window, SW_RESTORE);
        break;
    case SDL_WINDOWEVENT_SHOWN:
        if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNA);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        InvalidateRect(window, nullptr, FALSE);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

// Where SDL has the window now, place, size and frame together: SDL knows them before the events
// that tell of them are taken, and the core's answer must not send the part it has not seen back.
void SdlDriver::takePlace(HWND window) {
    SDL_Window* sdl = sdlWindow(window);
    if (!sdl || IsIconic(window)) return;
    // A window not on the screen has no frame there, and X reports it where it lies unframed.
    const Uint32 flags = SDL_GetWindowFlags(sdl);
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    const RECT frame = reportedFrame(sdl);
    bool reframed = false;
    {
        std::lock_guard guard(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end()) return;
        std::optional<RECT>& known = flags & SDL_WINDOW_MAXIMIZED ? it->second.maximisedFrame : it->second.normalFrame;
        reframed = known != frame;
        known = frame;
        // A window just mapped may not be framed yet: an empty frame teaches nothing.
        const bool normal = !(flags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN));
        if (normal && !(frame == RECT{})) decoratedFrame_ = frame;
    }
    RECT outer;
    GetWindowRect(window, &outer);
    const RECT wanted{x - frame.left, y - frame.top, x + w + frame.right, y + h + frame.bottom};
    if (!reframed && wanted == outer) return;
    SetWindowPos(window, 0, wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (reframed ? SWP_FRAMECHANGED : 0));
}

bool SdlDriver::frameChanged(HWND window) const {
    SDL_Window* sdl = sdlWindow(window);
    const Uint32 flags = sdl ? SDL_GetWindowFlags(sdl) : 0;
    if (!sdl || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) return false;
    const RECT frame = reportedFrame(sdl);
    std::lock_guard guard(lock_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    return (flags & SDL_WINDOW_MAXIMIZED ? it->second.maximisedFrame : it->second.normalFrame) != frame;
}

// Minimising hides the window on X as well; only a window hidden while not minimised is hidden
// in the core, looked at once the events that came with it are in.
void SdlDriver::followHidden(HWND window) {
    SDL_Window* sdl = sdlWindow(window);
    if (!sdl) return;
    const Uint32 flags = SDL_GetWindowFlags(sdl);
    if ((flags & SDL_WINDOW_HIDDEN) && !(flags & SDL_WINDOW_MINIMIZED) && IsWindowVisible(window) && !IsIconic(window))
        ShowWindow(window, SW_HIDE);
}

void SdlDriver::waitEvents() {
    SDL_WaitEventTimeout(nullptr, sdlWaitTimeoutMs);
}

void SdlDriver::wakeEvents() {
    if (wakePending_.exchange(true)) return;
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

void SdlDriver::present(HWND window, const std::vector<RECT>& rects) {
    WindowPresenter* presenter = nullptr;
    {
        std::lock_guard guard(lock_);
        auto it = windows_.find(window);
        if (it == windows_.end() || (SDL_GetWindowFlags(it->second.window) & SDL_WINDOW_HIDDEN)) return;
        presenter = it->second.presenter.get();
    }
    RECT outer;
    const POINT offset = clientOffset(window, outer);
    presenter->present(windowStorePixels(window), offset, rects);
}

void SdlDriver::setClipboardText(const std::u16string& text) {
    {
        std::lock_guard guard(clipboardLock_);
        clipboardOurs_ = true;
        clipboardPending_ = true;
        ourText_ = text;
    }
    if (GetCurrentThreadId() == driverThread())
        applyClipboardText();
    else
        wakeEvents();
}

void SdlDriver::applyClipboardText() {
    std::string text;
    {
        std::lock_guard guard(clipboardLock_);
        if (!clipboardPending_) return;
        clipboardPending_ = false;
        text = nativeName(ourText_);
    }
    SDL_SetClipboardText(text.c_str());
}

std::optional<std::u16string> SdlDriver::readSystemText() {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    std::optional<std::u16string> result;
    if (text && *text) result = wideName(text);
    SDL_free(text);
    return result;
}

std::optional<std::u16string> SdlDriver::clipboardText() {
    {
        std::lock_guard guard(clipboardLock_);
        if (clipboardOurs_) return ourText_;
        if (GetCurrentThreadId() != driverThread()) return foreignText_;
    }
    std::optional<std::u16string> text = readSystemText();
    std::lock_guard guard(clipboardLock_);
    foreignText_ = text;
    return text;
}

void SdlDriver::clipboardUpdated() {
    std::optional<std::u16string> text = readSystemText();
    {
        std::lock_guard guard(clipboardLock_);
        // A report that came after we took the clipboard back finds our own text there.
        if (clipboardOurs_ && (clipboardPending_ || text.value_or(std::u16string()) == ourText_)) return;
        clipboardOurs_ = false;
        foreignText_ = text;
    }
    clipboardChangedElsewhere();
}

} // namespace host::sdl
