/*
 * Feeds key and button messages through the null driver and checks the key state, the characters
 * made from them, Alt codes, the layout and the pointer. Input is only queued by the fixture; it
 * takes effect when pump removes it and hands it to TranslateMessage, which posts characters that
 * the same loop then picks up. Key state belongs to the thread and outlives a test, so the
 * teardown releases the keys.
 */
#include "host/winsys/keyboard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/kernel/locale.h"
#include "host/winsys/messages.h"
#include "host/winsys/pointer.h"
#include "host/winsys/windows.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

using zt::test::nullDriver;

// A key message's lParam: one repeat, the scan code and the flags of the high word.
LPARAM keyBits(UINT scanCode, WORD flags = 0) {
    // The scan code and flags form the high word and the repeat count of 1 the low one: 0x36 with
    // KF_UP gives 0x80360001. The sum is unsigned, so the top bit is not extended into a wider
    // LPARAM.
    return static_cast<LPARAM>(1u | (scanCode | flags) << 16);
}

// Equality over all three fields lets whole sequences be compared at once.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen&) const = default;
};

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed locale keeps the layout independent of the machine the test runs on.
        overrideUserDefaultLcid(0x0409);
        window = createProbe();
        pump();
    }
    void TearDown() override {
        // Every key goes up again, so the next test starts with nothing held.
        for (UINT key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON}) input(WM_KEYUP, key, keyBits(0, KF_UP));
        // The releases count only once taken, and they are addressed to the window, so this has to
        // come before it is destroyed.
        pump();
        DestroyWindow(window);
        pump();
        overrideUserDefaultLcid(std::nullopt);
    }
    void input(UINT message, WPARAM wParam, LPARAM lParam) {
        nullDriver().queueInput({window, message, wParam, lParam, 0, {0, 0}});
    }
    // Takes every message as a message loop does, translating each; answers what it took.
    std::vector<Seen> pump() {
        std::vector<Seen> seen;
        MSG m;
        // Messages are translated but not dispatched. A window with a paint due would keep this
        // loop running for ever, as only painting ends the paint.
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            seen.push_back({m.message, m.wParam, m.lParam});
        }
        return seen;
    }
    // Only the characters among what pump took.
    std::vector<Seen> characters() {
        std::vector<Seen> out;
        for (const Seen& s : pump())
            if (s.message == WM_CHAR || s.message == WM_SYSCHAR) out.push_back(s);
        return out;
    }
    HWND window = 0;
};

TEST_F(Keyboard, KeyStateChangesWhenTheMessageIsTaken) {
    input(WM_KEYDOWN, VK_SHIFT, keyBits(0x36));
    MSG m;
    // A peek that leaves the message in the queue must not change the key state; the one that
    // removes it does.
    ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
    // The right Shift key by its scan code; the generic code follows either side.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    // The low bit flips with each press, so its value depends on earlier presses. It is saved to
    // be compared after the release, not tested against a fixed value.
    const SHORT toggled = GetKeyState(VK_SHIFT) & 1;

    input(WM_KEYUP, VK_SHIFT, keyBits(0x36, KF_UP));
    // Both Ctrl keys share scan code 0x1D, and the extended flag marks the right one. The release
    // further down carries the flag too, so that the same side goes up.
    input(WM_KEYDOWN, VK_CONTROL, keyBits(0x1D, KF_EXTENDED));
    input(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    pump();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 1, toggled) << "a release does not toggle";
    EXPECT_LT(GetKeyState(VK_RCONTROL), 0);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    uint8_t state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_EQ(state[VK_LCONTROL] & 0x80, 0);
    EXPECT_EQ(state[VK_RCONTROL] & 0x80, 0x80);

    // Another thread has a key state of its own.
    SHORT elsewhere = 0;
    // Ctrl is still held on this thread, but the new one has taken no key messages and so reads 0.
    std::thread([&] { elsewhere = GetKeyState(VK_CONTROL); }).join();
    EXPECT_EQ(elsewhere, 0);

    input(WM_LBUTTONUP, 0, 0);
    input(WM_KEYUP, VK_CONTROL, keyBits(0x1D, KF_EXTENDED | KF_UP));
    pump();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(Keyboard, KeyDownsPostTheDriversCharacters) {
    const LPARAM a = keyBits(0x1E);
    input(WM_KEYDOWN, 'A', a);
    input(WM_KEYUP, 'A', keyBits(0x1E, KF_UP));
    input(WM_KEYDOWN, VK_SHIFT, keyBits(0x2A));
    input(WM_KEYDOWN, '1', keyBits(0x02));
    input(WM_KEYDOWN, 'A', a);
    input(WM_KEYUP, VK_SHIFT, keyBits(0x2A, KF_UP));
    input(WM_KEYDOWN, VK_F1, keyBits(0x3B));
    input(WM_KEYDOWN, VK_RETURN, keyBits(0x1C));
    input(WM_SYSKEYDOWN, 'F', keyBits(0x21, KF_ALTDOWN));
    // Nine inputs give five characters: releases, Shift and F1 give none. Each character repeats
    // the lParam of its key down, Shift turns '1' into '!', and a key pressed with Alt arrives as
    // WM_SYSCHAR.
    const std::vector<Seen> expected{
        {WM_CHAR, u'a', a},
        {WM_CHAR, u'!', keyBits(0x02)},
        {WM_CHAR, u'A', a},
        {WM_CHAR, u'\r', keyBits(0x1C)},
        {WM_SYSCHAR, u'f', keyBits(0x21, KF_ALTDOWN)},
    };
    EXPECT_EQ(characters(), expected);

    // A key release is accepted as a key message although it yields no character.
    const MSG key{window, WM_KEYUP, 'A', a, 0, {0, 0}};
    const MSG other{window, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    EXPECT_FALSE(TranslateMessage(&other));
    EXPECT_FALSE(TranslateMessage(nullptr));
}

TEST_F(Keyboard, AltWithKeypadDigitsTypesOnReleaseOfAlt) {
    // The digits add up to a decimal code: 2, 3, 3 is 233 or 0xE9, which is é in ANSI 1252 and Θ
    // in OEM 437. The leading 0 picks the code page. Down and Next stand for 2 and 3, giving 23.
    struct Case {
        std::vector<UINT> keys;
        char16_t typed;
    };
    const Case cases[] = {
        {{VK_NUMPAD0, VK_NUMPAD0 + 2, VK_NUMPAD0 + 3, VK_NUMPAD0 + 3}, u'\u00E9'}, // leading 0: ANSI 1252
        {{VK_NUMPAD0 + 2, VK_NUMPAD0 + 3, VK_NUMPAD0 + 3}, u'\u0398'},             // OEM 437
        {{VK_NUMPAD0 + 7}, u'\u2022'},                                             // the OEM glyph of 7
        {{VK_DOWN, VK_NEXT}, u'\u21A8'},                                           // keypad keys without NumLock: 23
    };
    const LPARAM altDown = keyBits(altScanCode, KF_ALTDOWN);
    for (const Case& c : cases) {
        input(WM_SYSKEYDOWN, VK_MENU, altDown);
        for (UINT key : c.keys) {
            // Every key is sent with the same scan code, so the digit has to come from the key
            // code.
            input(WM_SYSKEYDOWN, key, keyBits(0x50, KF_ALTDOWN));
            input(WM_SYSKEYUP, key, keyBits(0x50, KF_ALTDOWN | KF_UP));
        }
        input(WM_KEYUP, VK_MENU, keyBits(altScanCode, KF_UP | KF_REPEAT));
        const std::vector<Seen> seen = characters();
        // One message in all: the digits must not post characters of their own while Alt is down.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, WM_CHAR);
        EXPECT_EQ(seen[0].wParam, WPARAM(c.typed));
        // Alt's scan code and the transition bit tell the decoder this is the code's character.
        EXPECT_EQ((seen[0].lParam >> 16) & 0xFF, LPARAM(altScanCode));
        EXPECT_NE(seen[0].lParam & 0x80000000, 0);
    }

    // The navigation block's keys are extended: they are no digits, and Alt alone types nothing.
    input(WM_SYSKEYDOWN, VK_MENU, altDown);
    input(WM_SYSKEYDOWN, VK_END, keyBits(0x4F, KF_ALTDOWN | KF_EXTENDED));
    input(WM_KEYUP, VK_MENU, keyBits(altScanCode, KF_UP));
    input(WM_SYSKEYDOWN, VK_MENU, altDown);
    input(WM_SYSKEYUP, VK_MENU, keyBits(altScanCode, KF_UP));
    EXPECT_TRUE(characters().empty());
}

TEST_F(Keyboard, LayoutIsTheLocalesLanguage) {
    // The language stands in both halves of the handle.
    EXPECT_EQ(GetKeyboardLayout(0), HKL(0x04090409));
    overrideUserDefaultLcid(0x0407);
    EXPECT_EQ(GetKeyboardLayout(0), HKL(0x04070407));
}

TEST_F(Keyboard, KeypadDigitsByCode) {
    // With NumLock off the keypad sends navigation codes, which still map to their digits, such as
    // Insert to 0 and Clear to 5. The main row's '5' is no keypad key and gives -1.
    EXPECT_EQ(keypadDigitOfKey(VK_NUMPAD0), 0);
    EXPECT_EQ(keypadDigitOfKey(VK_NUMPAD9), 9);
    EXPECT_EQ(keypadDigitOfKey(VK_INSERT), 0);
    EXPECT_EQ(keypadDigitOfKey(VK_CLEAR), 5);
    EXPECT_EQ(keypadDigitOfKey(VK_PRIOR), 9);
    EXPECT_EQ(keypadDigitOfKey('5'), -1);
}

TEST_F(Keyboard, PointerMovesThroughTheDriverAndWindowsAreAllClient) {
    zt::test::ScopedDisplayFacts facts;
    nullDriver().clearCalls();
    EXPECT_TRUE(SetCursorPos(40, -3));
    POINT p{};
    EXPECT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p, (POINT{40, -3}));
    // Setting the position is the one logged call, so reading it back adds none, and the negative
    // coordinate passes unchanged.
    EXPECT_EQ(nullDriver().calls(), std::vector<std::string>{"cursorPos 40 -3"});
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(40, 30)), HTCLIENT);
}

} // namespace
} // namespace host::test
