#include "host/winsys/keyboard.h"

#include <cstring>

#include "host/kernel/code_pages.h"
#include "host/kernel/locale.h"
#include "host/winsys/driver.h"
#include "host/winsys/messages.h"

namespace host {

namespace {

constexpr uint8_t keyDown = 0x80;
constexpr uint8_t keyToggled = 0x01;

struct ThreadKeyboard {
    uint8_t keys[256]{};
    // Keypad digits typed while Alt is held: the code so far (modulo 256, as the system keeps
    // it) and whether it began with 0.
    bool altDigits = false;
    bool leadingZero = false;
    int32_t altCode = 0;
};

thread_local ThreadKeyboard keyboard;

struct SidedKey {
    UINT generic;
    UINT left;
    UINT right;
};

constexpr SidedKey sidedKeys[] = {
    {VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
    {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
    {VK_MENU, VK_LMENU, VK_RMENU},
};

// The right Shift key has a scan code of its own; the right Ctrl and Alt keys are extended.
constexpr UINT rightShiftScanCode = 0x36;

void setKey(UINT key, bool down) {
    uint8_t& state = keyboard.keys[key & 0xFF];
    if (down && !(state & keyDown)) state ^= keyToggled;
    state = static_cast<uint8_t>((state & keyToggled) | (down ? keyDown : 0));
}

// The side a generic modifier's message stands for.
UINT sideOf(UINT key, LPARAM lParam) {
    const WORD flags = HIWORD(static_cast<uint64_t>(lParam));
    if (key == VK_SHIFT) return (flags & 0xFF) == rightShiftScanCode ? VK_RSHIFT : VK_LSHIFT;
    if (key == VK_CONTROL) return flags & KF_EXTENDED ? VK_RCONTROL : VK_LCONTROL;
    if (key == VK_MENU) return flags & KF_EXTENDED ? VK_RMENU : VK_LMENU;
    return key;
}

void setKeyWithSides(UINT key, LPARAM lParam, bool down) {
    setKey(sideOf(key, lParam), down);
    for (const SidedKey& s : sidedKeys) {
        bool either = (keyboard.keys[s.left] | keyboard.keys[s.right]) & keyDown;
        setKey(s.generic, either);
    }
}

// The keypad's own digit keys: the navigation block sends the same codes, extended.
int32_t typedKeypadDigit(UINT key, LPARAM lParam) {
    return HIWORD(static_cast<uint64_t>(lParam)) & KF_EXTENDED ? -1 : keypadDigitOfKey(key);
}

// The ANSI code page of the keyboard layout's language; the system's when the locale names none.
uint32_t layoutAnsiCodePage() {
    const uint32_t codePage = localeCodePage(LOWORD(GetKeyboardLayout(0)), LOCALE_IDEFAULTANSICODEPAGE);
    return codePage ? codePage : GetACP();
}

// The character an Alt code stands for: a leading 0 picks the ANSI code page, any other digit
// the OEM code page with its glyphs for the control codes.
char16_t altCodeCharacter() {
    const char byte = static_cast<char>(keyboard.altCode);
    if (byte == 0) return 0;
    char16_t wide = 0;
    const uint32_t codePage = keyboard.leadingZero ? layoutAnsiCodePage() : CP_OEMCP;
    return MultiByteToWideChar(codePage, MB_USEGLYPHCHARS, &byte, 1, &wide, 1) == 1 ? wide : 0;
}

void translateKeyDown(const MSG& m) {
    const UINT key = static_cast<UINT>(m.wParam & 0xFF);
    const bool altHeld = HIWORD(static_cast<uint64_t>(m.lParam)) & KF_ALTDOWN;
    if (int32_t digit = typedKeypadDigit(key, m.lParam); altHeld && digit >= 0) {
        if (!keyboard.altDigits) {
            keyboard.altDigits = true;
            keyboard.leadingZero = digit == 0;
            keyboard.altCode = 0;
        }
        keyboard.altCode = (keyboard.altCode * 10 + digit) % 256;
        return;
    }
    // Alt held down repeats its own key; every other key ends the code.
    if (key != VK_MENU || !(HIWORD(static_cast<uint64_t>(m.lParam)) & KF_REPEAT)) keyboard.altDigits = false;
    const UINT charMessage = m.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    for (char16_t c : driver().keyCharacters(m, keyboard.keys)) PostMessageW(m.hwnd, charMessage, c, m.lParam);
}

void translateKeyUp(const MSG& m) {
    if ((m.wParam & 0xFF) != VK_MENU || !keyboard.altDigits) return;
    keyboard.altDigits = false;
    // The release of Alt carries the code: scan code of Alt, transition bit set.
    uint32_t bits = static_cast<uint32_t>(m.lParam);
    bits = (bits & ~0x00FF0000u) | altScanCode << 16 | 0x80000000u;
    PostMessageW(m.hwnd, WM_CHAR, altCodeCharacter(), static_cast<LPARAM>(bits));
}

} // namespace

int32_t keypadDigitOfKey(UINT key) {
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<int32_t>(key - VK_NUMPAD0);
    constexpr UINT keysByDigit[] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                    VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
    for (int32_t d = 0; d < 10; ++d)
        if (keysByDigit[d] == key) return d;
    return -1;
}

SHORT GetKeyState(int32_t virtualKey) {
    const uint8_t state = keyboard.keys[virtualKey & 0xFF];
    return static_cast<SHORT>((state & keyDown ? 0xFF80 : 0) | (state & keyToggled));
}

BOOL GetKeyboardState(uint8_t* keyState) {
    if (!keyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memcpy(keyState, keyboard.keys, sizeof keyboard.keys);
    return TRUE;
}

HKL GetKeyboardLayout(DWORD) {
    const HKL language = GetUserDefaultLCID() & 0xFFFF;
    return language | language << 16;
}

void updateKeyState(const MSG& m) {
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        setKeyWithSides(static_cast<UINT>(m.wParam & 0xFF), m.lParam,
                        m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        setKey(VK_LBUTTON, m.message != WM_LBUTTONUP);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        setKey(VK_RBUTTON, m.message != WM_RBUTTONUP);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
        setKey(VK_MBUTTON, m.message != WM_MBUTTONUP);
        break;
    default:
        break;
    }
}

BOOL TranslateMessage(const MSG* message) {
    if (!message) return FALSE;
    switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        translateKeyDown(*message);
        return TRUE;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        translateKeyUp(*message);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace host
