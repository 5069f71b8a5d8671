/*
 * Checks the table that ties SDL scancodes to virtual keys and scan codes, the mapping of keypad
 * keys when Num Lock is off, and the packing of the lParam of key messages.
 */
#include "host/winsys/sdl/key_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "host/winsys/keyboard.h"

namespace host::sdl {
namespace {

// The scan code and its extended bit name one key of the keyboard: two keys sharing them could not
// be told apart by a program that reads lParam.
TEST(SdlKeyCodes, NoTwoKeysShareAScanCode) {
    std::set<std::pair<uint8_t, bool>> codes;
    std::set<int32_t> scancodes;
    for (const KeyCode& k : keyCodes()) {
        // insert reports false in second when the value is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(codes.insert({k.scanCode, k.extended}).second) << std::hex << int(k.scanCode) << " " << k.extended;
        EXPECT_TRUE(scancodes.insert(k.sdlScancode).second) << k.sdlScancode;
        EXPECT_NE(k.virtualKey, 0u) << k.sdlScancode;
        EXPECT_NE(k.scanCode, 0u) << k.sdlScancode;
        // Compares addresses: the lookup must return the entry of the table itself, not an equal
        // copy.
        ASSERT_EQ(keyCodeOf(k.sdlScancode), &k);
    }
    EXPECT_EQ(keyCodeOf(0), nullptr);
    EXPECT_EQ(keyCodeOf(-1), nullptr);
    EXPECT_EQ(keyCodeOf(100000), nullptr);
}

TEST(SdlKeyCodes, KeypadKeysWithoutNumLockAreTheNavigationCodes) {
    for (UINT digit = 0; digit < 10; ++digit)
        EXPECT_EQ(keypadDigitOfKey(keypadKeyWithoutNumLock(VK_NUMPAD0 + digit)), int32_t(digit));
    EXPECT_EQ(keypadKeyWithoutNumLock(VK_DECIMAL), VK_DELETE);
    // Keys outside the keypad pass through unchanged.
    EXPECT_EQ(keypadKeyWithoutNumLock('A'), UINT('A'));
}

TEST(SdlKeyCodes, TheMessageParameterCarriesEveryBit) {
    const KeyCode rightAlt{0, VK_MENU, 0x38, true};
    // 0x21380001 is repeat count 1, scan code 0x38 from bit 16, the extended bit 0x01000000 and
    // the Alt bit 0x20000000. A key already down adds 0x40000000; a release sets that bit as well
    // as 0x80000000.
    EXPECT_EQ(keyMessageParam(rightAlt, true, false, false), LPARAM(0x21380001));
    EXPECT_EQ(keyMessageParam(rightAlt, true, true, false), LPARAM(0x61380001));
    EXPECT_EQ(keyMessageParam(rightAlt, false, false, true), LPARAM(0xC1380001));
    const KeyCode a{0, 'A', 0x1E, false};
    EXPECT_EQ(keyMessageParam(a, false, false, false), LPARAM(0x001E0001));
}

} // namespace
} // namespace host::sdl
