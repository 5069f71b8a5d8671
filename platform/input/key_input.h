#pragma once
// Key messages turned into key downs, key ups and UTF-16 characters, including characters typed
// as Alt with a code on the numeric keypad, and the code-page helpers they need.
#include <cstdint>
#include <optional>

#include "host/winsys/types.h"
#include "platform/system/notification_hub.h"

namespace zt {

// Key kinds.
constexpr int32_t keyKindUp = 0;
constexpr int32_t keyKindDown = 1;
constexpr int32_t keyKindCharacter = 2;

// Alt-code modes.
constexpr int32_t altCodeNone = 0;
constexpr int32_t altCodePressed = 1;
constexpr int32_t altCodeAnsi = 2; // the code began with 0
constexpr int32_t altCodeOem = 3;  // it began with another digit

// The callee sets the code to 0 to mark the key handled.
struct KeyCallback {
    void (*function)(void* data, int32_t modifiers, uint16_t& code, int32_t kind) = nullptr;
    void* data = nullptr;
};

// One per window backend.
struct KeyDecoderState {
    int32_t altCode = 0;
    int32_t altMode = altCodeNone;
    int32_t lastKind = 0;
    // The last callback marked its key handled.
    bool handled = false;
};

// WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP and WM_SYSCHAR. A handled key
// down swallows its character (unless that is a packed Unicode character); characters of other
// than Unicode windows come through the keyboard's code page. True when consumed.
bool decodeKeyMessage(host::HWND window, const MessageRecord& message, KeyCallback callback, KeyDecoderState& state,
                      bool unicode);

// The ANSI code page of the current keyboard layout's language (the system's when it has none),
// looked up again only when the layout changes.
uint32_t keyboardCodePage();
// Codes from 256 on as they are; others the character of that byte in the code page, with the
// control codes' glyphs where the code page has them (0 when it cannot be converted).
char16_t charFromCodePage(uint32_t code, uint32_t codePage);
// The keypad's digits, with NumLock (the digit keys) or without (the keys of the same codes in
// the navigation block count too).
std::optional<int32_t> keypadDigit(uint32_t virtualKey);
// What an Alt code types: 1 to 32 the control-code glyphs, 33 to 255 the character of the
// keyboard's code page (ansi) or of the OEM code page; 0 for 0 and from 256 on.
char16_t composeAltCode(int32_t code, bool ansi);

} // namespace zt
