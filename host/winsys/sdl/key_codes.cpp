/*
 * Translates SDL's keys into the system's virtual keys, scan codes and message bits. A constant
 * table holds one row for each key, and an index worked out from it at compile time takes
 * keyCodeOf from a scancode to its row without a search. Two helpers work on what a row holds: one
 * swaps the keypad's virtual key for its navigation key, the other packs the scan code and the
 * key's state into a message's lParam. Nothing here changes at run time, so calls may come in any
 * order.
 */
#include "host/winsys/sdl/key_codes.h"

#include <SDL_scancode.h>

#include <array>

#include "host/winsys/keyboard.h"

namespace host::sdl {

namespace {

// Builds one row. Rows may share a virtual key and a scan code as long as the extended bit
// differs: Return and the keypad's Enter both have VK_RETURN and 0x1C, and only that bit tells
// them apart. The virtual key of a digit or letter is its upper-case character, and F2 to F23
// count on from VK_F1.
constexpr KeyCode key(SDL_Scancode scancode, UINT virtualKey, uint8_t scanCode, bool extended = false) {
    return {static_cast<int32_t>(scancode), virtualKey, scanCode, extended};
}

// The main block in the order of its scan codes, then the keys SDL numbers apart.
constexpr KeyCode table[] = {
    key(SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01),
    key(SDL_SCANCODE_1, '1', 0x02),
    key(SDL_SCANCODE_2, '2', 0x03),
    key(SDL_SCANCODE_3, '3', 0x04),
    key(SDL_SCANCODE_4, '4', 0x05),
    key(SDL_SCANCODE_5, '5', 0x06),
    key(SDL_SCANCODE_6, '6', 0x07),
    key(SDL_SCANCODE_7, '7', 0x08),
    key(SDL_SCANCODE_8, '8', 0x09),
    key(SDL_SCANCODE_9, '9', 0x0A),
    key(SDL_SCANCODE_0, '0', 0x0B),
    key(SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C),
    key(SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D),
    key(SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E),
    key(SDL_SCANCODE_TAB, VK_TAB, 0x0F),
    key(SDL_SCANCODE_Q, 'Q', 0x10),
    key(SDL_SCANCODE_W, 'W', 0x11),
    key(SDL_SCANCODE_E, 'E', 0x12),
    key(SDL_SCANCODE_R, 'R', 0x13),
    key(SDL_SCANCODE_T, 'T', 0x14),
    key(SDL_SCANCODE_Y, 'Y', 0x15),
    key(SDL_SCANCODE_U, 'U', 0x16),
    key(SDL_SCANCODE_I, 'I', 0x17),
    key(SDL_SCANCODE_O, 'O', 0x18),
    key(SDL_SCANCODE_P, 'P', 0x19),
    key(SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A),
    key(SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B),
    key(SDL_SCANCODE_RETURN, VK_RETURN, 0x1C),
    key(SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D),
    key(SDL_SCANCODE_A, 'A', 0x1E),
    key(SDL_SCANCODE_S, 'S', 0x1F),
    key(SDL_SCANCODE_D, 'D', 0x20),
    key(SDL_SCANCODE_F, 'F', 0x21),
    key(SDL_SCANCODE_G, 'G', 0x22),
    key(SDL_SCANCODE_H, 'H', 0x23),
    key(SDL_SCANCODE_J, 'J', 0x24),
    key(SDL_SCANCODE_K, 'K', 0x25),
    key(SDL_SCANCODE_L, 'L', 0x26),
    key(SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27),
    key(SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28),
    key(SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29),
    key(SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A),
    key(SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B),
    key(SDL_SCANCODE_Z, 'Z', 0x2C),
    key(SDL_SCANCODE_X, 'X', 0x2D),
    key(SDL_SCANCODE_C, 'C', 0x2E),
    key(SDL_SCANCODE_V, 'V', 0x2F),
    key(SDL_SCANCODE_B, 'B', 0x30),
    key(SDL_SCANCODE_N, 'N', 0x31),
    key(SDL_SCANCODE_M, 'M', 0x32),
    key(SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33),
    key(SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34),
    key(SDL_SCANCODE_SLASH, VK_OEM_2, 0x35),
    key(SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36),
    key(SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37),
    key(SDL_SCANCODE_LALT, VK_MENU, 0x38),
    key(SDL_SCANCODE_SPACE, VK_SPACE, 0x39),
    key(SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A),
    key(SDL_SCANCODE_F1, VK_F1, 0x3B),
    key(SDL_SCANCODE_F2, VK_F1 + 1, 0x3C),
    key(SDL_SCANCODE_F3, VK_F1 + 2, 0x3D),
    key(SDL_SCANCODE_F4, VK_F1 + 3, 0x3E),
    key(SDL_SCANCODE_F5, VK_F1 + 4, 0x3F),
    key(SDL_SCANCODE_F6, VK_F1 + 5, 0x40),
    key(SDL_SCANCODE_F7, VK_F1 + 6, 0x41),
    key(SDL_SCANCODE_F8, VK_F1 + 7, 0x42),
    key(SDL_SCANCODE_F9, VK_F1 + 8, 0x43),
    key(SDL_SCANCODE_F10, VK_F1 + 9, 0x44),
    // Pause sends 0x45 plain, NumLock the same code extended.
    key(SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45),
    key(SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46),
    key(SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47),
    key(SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48),
    key(SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49),
    key(SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A),
    key(SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B),
    key(SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C),
    key(SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D),
    key(SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E),
    key(SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F),
    key(SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50),
    key(SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51),
    key(SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52),
    key(SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53),
    key(SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56),
    key(SDL_SCANCODE_F11, VK_F1 + 10, 0x57),
    key(SDL_SCANCODE_F12, VK_F1 + 11, 0x58),
    key(SDL_SCANCODE_F13, VK_F1 + 12, 0x64),
    key(SDL_SCANCODE_F14, VK_F1 + 13, 0x65),
    key(SDL_SCANCODE_F15, VK_F1 + 14, 0x66),
    key(SDL_SCANCODE_F16, VK_F1 + 15, 0x67),
    key(SDL_SCANCODE_F17, VK_F1 + 16, 0x68),
    key(SDL_SCANCODE_F18, VK_F1 + 17, 0x69),
    key(SDL_SCANCODE_F19, VK_F1 + 18, 0x6A),
    key(SDL_SCANCODE_F20, VK_F1 + 19, 0x6B),
    key(SDL_SCANCODE_F21, VK_F1 + 20, 0x6C),
    key(SDL_SCANCODE_F22, VK_F1 + 21, 0x6D),
    key(SDL_SCANCODE_F23, VK_F1 + 22, 0x6E),
    key(SDL_SCANCODE_F24, VK_F24, 0x76),
    // Extended.
    key(SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK, 0x10, true),
    key(SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK, 0x19, true),
    key(SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true),
    key(SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true),
    key(SDL_SCANCODE_MUTE, VK_VOLUME_MUTE, 0x20, true),
    key(SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE, 0x22, true),
    key(SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP, 0x24, true),
    key(SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN, 0x2E, true),
    key(SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP, 0x30, true),
    key(SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true),
    key(SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true),
    key(SDL_SCANCODE_RALT, VK_MENU, 0x38, true),
    key(SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true),
    key(SDL_SCANCODE_HOME, VK_HOME, 0x47, true),
    key(SDL_SCANCODE_UP, VK_UP, 0x48, true),
    key(SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true),
    key(SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true),
    key(SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true),
    key(SDL_SCANCODE_END, VK_END, 0x4F, true),
    key(SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true),
    key(SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true),
    key(SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true),
    key(SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true),
    key(SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true),
    key(SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true),
    key(SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true),
};

// Each SDL scancode's place in the table plus one; 0 for none.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> places = [] {
    std::array<uint8_t, SDL_NUM_SCANCODES> p{};
    // Escape is row 0 and gets place 1, the '1' key is row 1 and gets 2. Two rows with the same
    // scancode would still compile, and the later one would hide the earlier.
    for (std::size_t i = 0; i < std::size(table); ++i)
        p[static_cast<std::size_t>(table[i].sdlScancode)] = uint8_t(i + 1);
    return p;
}();
// A place has to fit in a byte: row 255 would store 256, which wraps to 0 and would read as no
// key.
static_assert(std::size(table) < 255);

} // namespace

std::span<const KeyCode> keyCodes() {
    return table;
}

const KeyCode* keyCodeOf(int32_t sdlScancode) {
    // Has to come before the index is used: the cast would turn a negative scancode into a huge
    // one.
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return nullptr;
    const uint8_t place = places[static_cast<std::size_t>(sdlScancode)];
    // Takes the one off again, so Escape's place 1 gives row 0. The pointer is to static data and
    // stays valid.
    return place ? &table[place - 1] : nullptr;
}

UINT keypadKeyWithoutNumLock(UINT virtualKey) {
    // In the order of the digits 0 to 9; the 5 has no direction and gives VK_CLEAR.
    constexpr UINT byDigit[] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
    // VK_NUMPAD7 less VK_NUMPAD0 is 7, which picks VK_HOME. This rests on the digits' codes being
    // consecutive.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) return byDigit[virtualKey - VK_NUMPAD0];
    // The keypad's period turns into Delete; the operators and Enter come back as they are.
    return virtualKey == VK_DECIMAL ? VK_DELETE : virtualKey;
}

LPARAM keyMessageParam(const KeyCode& key, bool altHeld, bool wasDown, bool released) {
    // The low word holds the count, and the scan code goes to bits 16 to 23. The first press of A
    // (0x1E) gives 0x001E0001; its release sets bits 30 and 31 as well and gives 0xC01E0001.
    uint32_t bits = 1 | uint32_t(key.scanCode) << 16;
    // The KF_ flags are laid out for the high word taken alone, hence the shift: KF_EXTENDED,
    // 0x0100, lands on bit 24, so pressing the right Ctrl (0x1D) gives 0x011D0001.
    if (key.extended) bits |= uint32_t(KF_EXTENDED) << 16;
    if (altHeld) bits |= uint32_t(KF_ALTDOWN) << 16;
    // A release sets this bit whatever wasDown says, as a key that comes up was down before.
    if (wasDown || released) bits |= uint32_t(KF_REPEAT) << 16;
    if (released) bits |= uint32_t(KF_UP) << 16;
    // Widened from unsigned, so bit 31 of a release is not copied into the upper half of a 64-bit
    // LPARAM.
    return static_cast<LPARAM>(bits);
}

} // namespace host::sdl
