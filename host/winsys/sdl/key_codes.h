#pragma once
// The keys SDL reports, by its scancodes (the USB usages of the physical keys), as the system
// names them: the virtual key, the set-1 scan code and whether the key sends it extended (the
// right Ctrl and Alt, the navigation block, the keypad's Enter and '/', the system keys).
#include <cstdint>
#include <span>

#include "host/winsys/types.h"

namespace host::sdl {

struct KeyCode {
    int32_t sdlScancode = 0;
    // The generic key for the modifiers (VK_SHIFT for either Shift): the scan code and the
    // extended bit tell the sides apart.
    UINT virtualKey = 0;
    uint8_t scanCode = 0;
    bool extended = false;
};

// Every key the driver knows, once each.
std::span<const KeyCode> keyCodes();
// The key of an SDL scancode; null for one the system has no key for.
const KeyCode* keyCodeOf(int32_t sdlScancode);
// The keypad's keys send their navigation codes while NumLock is off (VK_NUMPAD1 becomes VK_END,
// not extended, which tells it from the navigation block's End); other keys stay.
UINT keypadKeyWithoutNumLock(UINT virtualKey);
// A key message's lParam: repeat count 1, the scan code, the extended bit, Alt held (the context
// bit), the key down before (a repeat, and every release) and the release.
LPARAM keyMessageParam(const KeyCode& key, bool altHeld, bool wasDown, bool released);

} // namespace host::sdl
