/*
 * Feeds mouse and wheel messages to the decoders and checks the calls they make to a recording
 * function. Most of the messages are built by hand, so button bits and coordinates are exact; real
 * windows are used where the key state or the conversion to client coordinates matters. Wheel
 * movement is summed in one accumulator shared by the windows, and it has to be reset before a
 * test counts notches.
 */
#include "platform/input/pointer_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/platform_texts.h"
#include "platform/system/platform_api.h"
#include "tests/platform/input/input_window.h"

namespace zt {
namespace {

using namespace host;
using test::InputWindow;
using test::keyBits;

// One call as the decoder made it; the fields follow the order of the callback's parameters, so a
// row of expected values reads like the call.
struct Pointer {
    int32_t modifiers, x, y, button, action;
    bool operator==(const Pointer&) const = default;
};

// The first argument is the pointer passed to the decoder along with this function, here the
// vector that collects the calls.
void recordPointer(void* data, int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action) {
    static_cast<std::vector<Pointer>*>(data)->push_back({modifiers, x, y, button, action});
}

struct Wheel {
    int32_t modifiers, x, y, notches;
    bool operator==(const Wheel&) const = default;
};

void recordWheel(void* data, int32_t modifiers, int32_t x, int32_t y, int32_t notches) {
    static_cast<std::vector<Wheel>*>(data)->push_back({modifiers, x, y, notches});
}

TEST(PointerInput, MouseMessagesAsButtonsActionsAndModifiers) {
    struct Case {
        UINT message;
        WPARAM keys;
        LPARAM point;
        std::vector<Pointer> calls;
    };
    // The modifiers are sums: Shift is 2, Ctrl 8 and the left, right and middle buttons 16, 32 and
    // 64, so the right button with Ctrl is 40. A double click is reported as a press followed by
    // the double click. Coordinates are signed 16-bit words, so -5 must not come out as 65531.
    const Case cases[] = {
        {WM_MOUSEMOVE, 0, MAKELPARAM(5, 6), {{0, 5, 6, buttonNone, actionMove}}},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, -7), {{16, -5, -7, buttonLeft, actionPress}}},
        {WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(1, 2), {{2, 1, 2, buttonLeft, actionRelease}}},
        {WM_LBUTTONDBLCLK,
         MK_LBUTTON,
         MAKELPARAM(3, 4),
         {{16, 3, 4, buttonLeft, actionPress}, {16, 3, 4, buttonLeft, actionDoubleClick}}},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, MAKELPARAM(0, 0), {{40, 0, 0, buttonRight, actionPress}}},
        {WM_RBUTTONUP, 0, MAKELPARAM(0, 0), {{0, 0, 0, buttonRight, actionRelease}}},
        {WM_RBUTTONDBLCLK,
         MK_RBUTTON,
         MAKELPARAM(9, 9),
         {{32, 9, 9, buttonRight, actionPress}, {32, 9, 9, buttonRight, actionDoubleClick}}},
        {WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(32767, -32768), {{64, 32767, -32768, buttonMiddle, actionPress}}},
        {WM_MBUTTONUP, 0, MAKELPARAM(1, 1), {{0, 1, 1, buttonMiddle, actionRelease}}},
        {WM_MBUTTONDBLCLK,
         MK_MBUTTON | MK_SHIFT,
         MAKELPARAM(1, 1),
         {{66, 1, 1, buttonMiddle, actionPress}, {66, 1, 1, buttonMiddle, actionDoubleClick}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<Pointer> calls;
        EXPECT_TRUE(decodeMouseMessage(0, {c.message, c.keys, c.point, 0}, {recordPointer, &calls}));
        EXPECT_EQ(calls, c.calls);
    }
    std::vector<Pointer> none;
    // Wheel and key messages are refused without a call, which leaves them for their own decoders.
    EXPECT_FALSE(decodeMouseMessage(0, {WM_MOUSEWHEEL, 0, 0, 0}, {recordPointer, &none}));
    EXPECT_FALSE(decodeMouseMessage(0, {WM_KEYDOWN, 0, 0, 0}, {recordPointer, &none}));
    EXPECT_TRUE(none.empty());
}

TEST(PointerInput, AltAndTheWindowsKeysComeFromTheKeyState) {
    InputWindow window;
    // Both keys stay down after this, and taking the messages brings the key state up to date for
    // the calls below.
    window.play(WM_SYSKEYDOWN, VK_MENU, keyBits(0x38, KF_ALTDOWN));
    window.play(WM_KEYDOWN, VK_RWIN, keyBits(0x5C, KF_EXTENDED));
    window.takeAll();
    // Only Shift is in the mouse message's flags; Alt and the Windows key have no bit there and
    // are added from the key state.
    EXPECT_EQ(modifierFlags(MK_SHIFT), modifierWindows | modifierShift | modifierAlt);
    // The four keyboard bits remain; the button bits 16, 32 and 64 are dropped.
    EXPECT_EQ(keyboardModifiers(0x7F), 0x0F);
    // Keys: Alt only from the message's context bit, the others from the key state.
    EXPECT_EQ(keyModifierFlags(0), modifierWindows);
    EXPECT_EQ(keyModifierFlags(keyBits(0x1E, KF_ALTDOWN)), modifierWindows | modifierAlt);
    window.play(WM_KEYUP, VK_RWIN, keyBits(0x5C, KF_EXTENDED | KF_UP));
    window.play(WM_KEYDOWN, VK_SHIFT, keyBits(0x2A));
    window.play(WM_KEYDOWN, VK_CONTROL, keyBits(0x1D));
    window.takeAll();
    EXPECT_EQ(keyModifierFlags(0), modifierShift | modifierCtrl);
}

TEST(PointerInput, WheelDeltasAddUpToWholeNotches) {
    struct Case {
        std::vector<int16_t> deltas;
        std::vector<int32_t> notches;
    };
    // A notch is 120. Deltas of 100 and -30 leave 70 and make no call, while 119 and 1 complete a
    // notch and the following -1 only goes into the remainder. In the -250 row the -10 left over
    // and -110 make exactly one more notch down.
    const Case cases[] = {
        {{40, 40, 40}, {1}},
        {{100, -30}, {}},
        {{360}, {3}},
        {{-360}, {-3}},
        // The remainder keeps its sign: -250 is two notches down and -10 left over.
        {{-250, -110}, {-2, -1}},
        {{119, 1, -1}, {1}},
    };
    for (const Case& c : cases) {
        // The remainder of the row before would otherwise count towards this one.
        resetWheelAccumulator();
        std::vector<Wheel> calls;
        // A delta that makes no call still returns true: the message was a wheel message and has
        // been used. The cast to 16 bits keeps the sign of a negative delta out of the bits above
        // the high word.
        for (int16_t d : c.deltas)
            EXPECT_TRUE(decodeWheelMessage(0, {WM_MOUSEWHEEL, WPARAM(uint16_t(d)) << 16, MAKELPARAM(7, -8), 0},
                                           {recordWheel, &calls}));
        std::vector<int32_t> notches;
        for (const Wheel& w : calls) notches.push_back(w.notches);
        EXPECT_EQ(notches, c.notches);
    }
}

TEST(PointerInput, OneAccumulatorForEveryWindowAndClientPoints) {
    InputWindow first({100, 50, 300, 150});
    InputWindow second({400, 50, 500, 150});
    resetWheelAccumulator();
    std::vector<Wheel> calls;
    // The wheel can also arrive as a message registered by name, whose number is known only at run
    // time.
    const UINT registered = platformApi->registerWindowMessage(inputTexts.wheelMessageName);
    // Half a notch goes to each window, and only the second completes one. The single call has
    // that message's Ctrl and its point relative to the second window: (410, 70) less (400, 50) is
    // (10, 20).
    EXPECT_TRUE(decodeWheelMessage(first.handle, {WM_MOUSEWHEEL, WPARAM(60) << 16, MAKELPARAM(110, 60), 0},
                                   {recordWheel, &calls}));
    EXPECT_TRUE(decodeWheelMessage(second.handle, {registered, WPARAM(60) << 16 | MK_CONTROL, MAKELPARAM(410, 70), 0},
                                   {recordWheel, &calls}));
    EXPECT_EQ(calls, (std::vector<Wheel>{{modifierCtrl, 10, 20, 1}}));
    EXPECT_FALSE(decodeWheelMessage(0, {WM_MOUSEMOVE, 0, 0, 0}, {recordWheel, &calls}));
}

} // namespace
} // namespace zt
