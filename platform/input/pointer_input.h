#pragma once
// Mouse and wheel messages turned into the system's input vocabulary: the modifier bit set,
// button numbers, actions and whole wheel notches, handed to a callback. The window backend runs
// every message of its window through these decoders and the key decoder first.
#include <cstdint>

#include "host/winsys/types.h"
#include "platform/system/notification_hub.h"

namespace zt {

// Modifier bits, shared by pointer, wheel and key input.
constexpr int32_t modifierWindows = 1;
constexpr int32_t modifierShift = 2;
constexpr int32_t modifierAlt = 4;
constexpr int32_t modifierCtrl = 8;
constexpr int32_t modifierLeftButton = 16;
constexpr int32_t modifierRightButton = 32;
constexpr int32_t modifierMiddleButton = 64;

// Buttons and actions.
constexpr int32_t buttonNone = 0;
constexpr int32_t buttonLeft = 1;
constexpr int32_t buttonRight = 4;
constexpr int32_t buttonMiddle = 5;
constexpr int32_t actionMove = 0;
constexpr int32_t actionPress = 1;
constexpr int32_t actionRelease = 2;
constexpr int32_t actionDoubleClick = 3;

struct PointerCallback {
    void (*function)(void* data, int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action) = nullptr;
    void* data = nullptr;
};

struct WheelCallback {
    void (*function)(void* data, int32_t modifiers, int32_t x, int32_t y, int32_t notches) = nullptr;
    void* data = nullptr;
};

// From a mouse message's key flags, and the Windows keys and Alt from the key state.
int32_t modifierFlags(uint64_t mouseKeys);
// The keyboard's bits (0 to 3) of a modifier set.
int32_t keyboardModifiers(int32_t modifiers);
// From a key message's lParam: Alt from its context bit (29), the others from the key state.
int32_t keyModifierFlags(int64_t lParam);

// WM_MOUSEMOVE to WM_MBUTTONDBLCLK: the signed coordinates of lParam and the modifiers of
// wParam. A double click comes as a press and then the double click. True when consumed.
bool decodeMouseMessage(host::HWND window, const MessageRecord& message, PointerCallback callback);
// WM_MOUSEWHEEL and the registered wheel message: the delta adds to one accumulator shared by
// every window, and each whole 120 of it is a notch (the remainder keeps its sign). The point,
// given on the screen, becomes the window's client point when a window is given.
bool decodeWheelMessage(host::HWND window, const MessageRecord& message, WheelCallback callback);
// Empties the wheel accumulator (module start; tests).
void resetWheelAccumulator();

// Registers the wheel message.
void startPointerInputModule();

} // namespace zt
