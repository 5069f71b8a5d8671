/*
 * Turns key messages into calls of one callback and assembles characters typed as Alt codes.
 * keyDown collects keypad digits in the KeyDecoderState, and character composes them when Alt is
 * released, so a state has to see its window's messages in order. The state also remembers whether
 * the last callback handled its key, which decides if the following character is dropped. The
 * keyboard's code page is cached once for the program.
 */
#include "platform/input/key_input.h"

#include <algorithm>

#include "host/kernel/code_pages.h"
#include "host/kernel/locale.h"
#include "host/winsys/keyboard.h"
#include "platform/input/pointer_input.h"
#include "platform/platform_texts.h"

namespace zt {

using namespace host;

namespace {

// Alt codes past this type nothing; the code stops growing there, so that any number of digits
// stays in range.
constexpr int32_t altCodeLimit = 256;
constexpr uint32_t packedCharacterMark = 0xFF;

struct LayoutCodePage {
    HKL layout = 0;
    uint32_t codePage = 0;
    bool known = false;
};

LayoutCodePage cachedLayout;

// The code is a local copy that the callback gets by reference, so setting it to 0 there is seen
// here as handled.
void callKey(KeyCallback callback, KeyDecoderState& state, int64_t lParam, uint16_t code, int32_t kind) {
    callback.function(callback.data, keyModifierFlags(lParam), code, kind);
    state.lastKind = kind;
    state.handled = code == 0;
}

void keyDown(const MessageRecord& m, KeyCallback callback, KeyDecoderState& state) {
    const auto key = static_cast<uint16_t>(m.wParam);
    callKey(callback, state, m.lParam, key, keyKindDown);
    // Digits count only while Alt is the sole modifier; a handled key leaves the Alt code
    // untouched.
    if (state.handled || keyModifierFlags(m.lParam) != modifierAlt) return;
    if (key == VK_MENU) {
        state.altMode = altCodePressed;
        state.altCode = 0;
    } else if (std::optional<int32_t> digit = keypadDigit(key)) {
        // Only the first digit chooses the mode, since the mode is no longer altCodePressed
        // afterwards.
        if (state.altMode == altCodePressed) state.altMode = *digit == 0 ? altCodeAnsi : altCodeOem;
        // The digits 0, 1, 6, 9 give 0, 1, 16, 169; the digits 9, 9, 9 give 9, 99 and then 256
        // instead of 999.
        state.altCode = std::min(state.altCode * 10 + *digit, altCodeLimit);
    } else {
        state.altMode = altCodeNone;
    }
}

// The character the system posts when Alt is released after a keypad code.
bool isAltRelease(int64_t lParam) {
    const auto bits = static_cast<uint32_t>(lParam);
    // Bits 16 to 23 hold the scan code, and bit 31 is set for a key being released.
    return (bits >> 16 & 0xFF) == altScanCode && (bits & 0x80000000u);
}

void character(const MessageRecord& m, KeyCallback callback, KeyDecoderState& state, bool unicode) {
    if (isAltRelease(m.lParam)) {
        if (state.altMode == altCodeAnsi || state.altMode == altCodeOem) {
            const char16_t c = composeAltCode(state.altCode, state.altMode == altCodeAnsi);
            // An Alt code that composes to nothing gives 0, which is not passed on.
            if (c >= 32) callKey(callback, state, m.lParam, c, keyKindCharacter);
        }
        state.altMode = altCodeNone;
        // The system's own character is dropped here in every case; the composed one takes its
        // place.
        return;
    }
    // 0x20AC00FF carries U+20AC in its high word; 0x000000FF has nothing there and is the plain
    // character 0xFF.
    const bool packed = unicode && LOWORD(m.wParam) == packedCharacterMark && HIWORD(m.wParam) != 0;
    // The kind is tested too, so that a handled key up or an earlier handled character does not
    // swallow this one.
    if (state.lastKind == keyKindDown && state.handled && !packed) return;
    uint16_t code = packed ? HIWORD(m.wParam) : LOWORD(m.wParam);
    if (!unicode) code = charFromCodePage(code, keyboardCodePage());
    callKey(callback, state, m.lParam, code, keyKindCharacter);
}

} // namespace

bool decodeKeyMessage(HWND, const MessageRecord& message, KeyCallback callback, KeyDecoderState& state, bool unicode) {
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        keyDown(message, callback, state);
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        callKey(callback, state, message.lParam, static_cast<uint16_t>(message.wParam), keyKindUp);
        return true;
    case WM_CHAR:
    case WM_SYSCHAR:
        character(message, callback, state, unicode);
        return true;
    default:
        return false;
    }
}

uint32_t keyboardCodePage() {
    const HKL layout = GetKeyboardLayout(0);
    // Without the known flag, a layout handle of 0 would match the empty cache and return code
    // page 0.
    if (cachedLayout.known && cachedLayout.layout == layout) return cachedLayout.codePage;
    const uint32_t codePage = localeCodePage(LOWORD(layout), LOCALE_IDEFAULTANSICODEPAGE);
    // The system's code page is cached like a found one, so a language without its own is not
    // looked up each time.
    cachedLayout = {layout, codePage ? codePage : GetACP(), true};
    return cachedLayout.codePage;
}

char16_t charFromCodePage(uint32_t code, uint32_t codePage) {
    if (code >= 256) return static_cast<char16_t>(code);
    const char byte = static_cast<char>(code);
    char16_t wide = 0;
    MultiByteToWideChar(codePage, MB_USEGLYPHCHARS, &byte, 1, &wide, 1);
    return wide;
}

std::optional<int32_t> keypadDigit(uint32_t virtualKey) {
    const int32_t digit = keypadDigitOfKey(virtualKey);
    // 0 is a digit itself, so "no digit" has to be an empty optional.
    return digit >= 0 ? std::optional<int32_t>(digit) : std::nullopt;
}

char16_t composeAltCode(int32_t code, bool ansi) {
    if (code >= 1 && code <= 32) return inputTexts.controlCodeGlyphs[code];
    if (code < 33 || code >= 256) return 0;
    // The mode matters from 128 on: 233 is é in code page 1252 but Θ in 437.
    return charFromCodePage(static_cast<uint32_t>(code), ansi ? keyboardCodePage() : CP_OEMCP);
}

} // namespace zt
