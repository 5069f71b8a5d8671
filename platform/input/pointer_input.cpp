/*
 * Translates mouse and wheel messages into callback calls. The mouse decoder finds its message in
 * a table and passes it on at once, while the wheel decoder keeps a running sum between calls and
 * reports only whole notches. Both return true for a message they recognise, even a wheel turn too
 * small to report. startPointerInputModule has to run first for the registered wheel message to be
 * recognised.
 */
#include "platform/input/pointer_input.h"

#include "host/winsys/keyboard.h"
#include "host/winsys/windows.h"
#include "platform/platform_texts.h"
#include "platform/system/platform_api.h"

namespace zt {

using namespace host;

namespace {

constexpr int32_t wheelNotch = 120;

// One per process: a turn split between windows still adds up.
int32_t wheelAccumulator = 0;
// 0 until registered; the decoder tests for that, since a message numbered 0 would otherwise pass
// as a wheel turn.
UINT wheelMessage = 0;

bool keyDown(UINT key) {
    // The high bit of the 16-bit state means down, which makes the value negative.
    return GetKeyState(static_cast<int32_t>(key)) < 0;
}

int32_t windowsKeyFlag() {
    return keyDown(VK_LWIN) || keyDown(VK_RWIN) ? modifierWindows : 0;
}

struct MouseMessage {
    UINT message;
    int32_t button;
    int32_t action;
};

constexpr MouseMessage mouseMessages[] = {
    {WM_MOUSEMOVE, buttonNone, actionMove},
    {WM_LBUTTONDOWN, buttonLeft, actionPress},
    {WM_LBUTTONUP, buttonLeft, actionRelease},
    {WM_LBUTTONDBLCLK, buttonLeft, actionDoubleClick},
    {WM_RBUTTONDOWN, buttonRight, actionPress},
    {WM_RBUTTONUP, buttonRight, actionRelease},
    {WM_RBUTTONDBLCLK, buttonRight, actionDoubleClick},
    {WM_MBUTTONDOWN, buttonMiddle, actionPress},
    {WM_MBUTTONUP, buttonMiddle, actionRelease},
    {WM_MBUTTONDBLCLK, buttonMiddle, actionDoubleClick},
};

int32_t signedLow(int64_t value) {
    // The cast to 16 bits restores the sign: 0xFFF6 becomes -10, as happens left of or above the
    // origin.
    return static_cast<int16_t>(LOWORD(static_cast<uint64_t>(value)));
}
int32_t signedHigh(int64_t value) {
    return static_cast<int16_t>(HIWORD(static_cast<uint64_t>(value)));
}

} // namespace

int32_t modifierFlags(uint64_t mouseKeys) {
    int32_t flags = windowsKeyFlag();
    if (mouseKeys & MK_SHIFT) flags |= modifierShift;
    // The MK_ flags have no bit for Alt.
    if (keyDown(VK_MENU)) flags |= modifierAlt;
    if (mouseKeys & MK_CONTROL) flags |= modifierCtrl;
    if (mouseKeys & MK_LBUTTON) flags |= modifierLeftButton;
    if (mouseKeys & MK_RBUTTON) flags |= modifierRightButton;
    if (mouseKeys & MK_MBUTTON) flags |= modifierMiddleButton;
    return flags;
}

int32_t keyboardModifiers(int32_t modifiers) {
    return modifiers & (modifierWindows | modifierShift | modifierAlt | modifierCtrl);
}

int32_t keyModifierFlags(int64_t lParam) {
    int32_t flags = windowsKeyFlag();
    if (keyDown(VK_SHIFT)) flags |= modifierShift;
    if (HIWORD(static_cast<uint64_t>(lParam)) & KF_ALTDOWN) flags |= modifierAlt;
    if (keyDown(VK_CONTROL)) flags |= modifierCtrl;
    return flags;
}

bool decodeMouseMessage(HWND, const MessageRecord& message, PointerCallback callback) {
    for (const MouseMessage& m : mouseMessages) {
        if (m.message != message.message) continue;
        const int32_t modifiers = modifierFlags(message.wParam);
        const int32_t x = signedLow(message.lParam);
        const int32_t y = signedHigh(message.lParam);
        if (m.action == actionDoubleClick) callback.function(callback.data, modifiers, x, y, m.button, actionPress);
        callback.function(callback.data, modifiers, x, y, m.button, m.action);
        return true;
    }
    return false;
}

bool decodeWheelMessage(HWND window, const MessageRecord& message, WheelCallback callback) {
    if (message.message != WM_MOUSEWHEEL && (wheelMessage == 0 || message.message != wheelMessage)) return false;
    POINT point{signedLow(message.lParam), signedHigh(message.lParam)};
    if (window) ScreenToClient(window, &point);
    wheelAccumulator += signedHigh(static_cast<int64_t>(message.wParam));
    // Less than a notch either way: consumed, with the sum kept for the next message.
    if (wheelAccumulator > -wheelNotch && wheelAccumulator < wheelNotch) return true;
    // Division rounds toward zero: 150 gives 1 notch and leaves 30, -150 gives -1 and leaves -30.
    const int32_t notches = wheelAccumulator / wheelNotch;
    wheelAccumulator -= notches * wheelNotch;
    // The low word of wParam holds the key flags, the high word the delta.
    callback.function(callback.data, modifierFlags(LOWORD(message.wParam)), point.x, point.y, notches);
    return true;
}

void resetWheelAccumulator() {
    wheelAccumulator = 0;
}

void startPointerInputModule() {
    resetWheelAccumulator();
    wheelMessage = platformApi->registerWindowMessage(inputTexts.wheelMessageName);
}

} // namespace zt
