/*
 * Plays key messages into a window and checks the calls the key decoder makes: key down, key up
 * and character, each with its modifiers. A message is queued at the null driver, taken and
 * translated as in a message loop, then decoded into the recorder. The decoder state lasts from
 * one message to the next; it carries the digits of an Alt code and whether the last key down was
 * handled. Results depend on the keyboard's code pages, so the tests fix the user's locale and
 * undo that afterwards.
 */
#include "platform/input/key_input.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "host/kernel/locale.h"
#include "platform/input/pointer_input.h"
#include "platform/platform_texts.h"
#include "tests/platform/input/input_window.h"

namespace zt {
namespace {

using namespace host;
using test::InputWindow;
using test::keyBits;

// One call of the decoder, as it was before the handler changed anything. The code is a virtual
// key for downs and ups and a UTF-16 unit for characters.
struct Key {
    int32_t modifiers;
    uint16_t code;
    int32_t kind;
    bool operator==(const Key&) const = default;
};

// Records every call and marks the key downs of the listed codes handled.
struct Recorder {
    std::vector<Key> calls;
    std::set<uint16_t> handledDowns;

    // The code comes by reference: a handler sets it to 0 to say that the key is dealt with. The
    // call is recorded first, so the list keeps the real code of a handled key.
    static void call(void* data, int32_t modifiers, uint16_t& code, int32_t kind) {
        auto* r = static_cast<Recorder*>(data);
        r->calls.push_back({modifiers, code, kind});
        if (kind == keyKindDown && r->handledDowns.count(code)) code = 0;
    }
    // Leaves out downs and ups, for tests that care only about the text typed.
    std::vector<char16_t> characters() const {
        std::vector<char16_t> out;
        for (const Key& k : calls)
            if (k.kind == keyKindCharacter) out.push_back(static_cast<char16_t>(k.code));
        return out;
    }
};

// A window's input through the null driver, the message loop's translation and the decoder.
class KeyInput : public ::testing::Test {
protected:
    // US English, whose ANSI code page is 1252 and whose OEM code page is 437. The expected
    // characters below rest on both.
    void SetUp() override { overrideUserDefaultLcid(0x0409); }
    void TearDown() override { overrideUserDefaultLcid(std::nullopt); }

    // Decoding happens inside the delivery of each message, while the key state is still that of
    // this message. Collecting the messages first would give them the modifiers of the last one.
    void decodeAll(bool unicode = true) {
        window.deliverAll([&](const MessageRecord& m) {
            decodeKeyMessage(window.handle, m, {Recorder::call, &recorder}, state, unicode);
        });
    }
    // Alt held while the keys go down and up, then Alt released.
    void altCode(const std::vector<UINT>& keys) {
        // Keys pressed while Alt is held arrive as system key messages with the Alt bit set. Every
        // key gets the same scan code, so the digits can be told apart by their virtual key alone.
        window.play(WM_SYSKEYDOWN, VK_MENU, keyBits(0x38, KF_ALTDOWN));
        for (UINT key : keys) {
            window.play(WM_SYSKEYDOWN, key, keyBits(0x4F, KF_ALTDOWN));
            window.play(WM_SYSKEYUP, key, keyBits(0x4F, KF_ALTDOWN | KF_UP));
        }
        // The code is complete only when Alt goes up, so this message is the one that types the
        // character.
        window.play(WM_KEYUP, VK_MENU, keyBits(0x38, KF_UP | KF_REPEAT));
        decodeAll();
    }

    InputWindow window;
    // Kept across the messages and across several altCode calls of one test, so a code that was
    // not finished properly would spoil the next.
    KeyDecoderState state;
    Recorder recorder;
};

TEST_F(KeyInput, AltCodesAsTheDecoderSeesThem) {
    // The leading 0 chooses the ANSI code page. The digits that follow make 233, which is U+00E9
    // there; without the 0 the OEM code page would give U+0398.
    altCode({VK_NUMPAD0, VK_NUMPAD0 + 2, VK_NUMPAD0 + 3, VK_NUMPAD0 + 3});
    const std::vector<Key> expected{
        {modifierAlt, VK_MENU, keyKindDown},      {modifierAlt, VK_NUMPAD0, keyKindDown},
        {modifierAlt, VK_NUMPAD0, keyKindUp},     {modifierAlt, VK_NUMPAD0 + 2, keyKindDown},
        {modifierAlt, VK_NUMPAD0 + 2, keyKindUp}, {modifierAlt, VK_NUMPAD0 + 3, keyKindDown},
        {modifierAlt, VK_NUMPAD0 + 3, keyKindUp}, {modifierAlt, VK_NUMPAD0 + 3, keyKindDown},
        {modifierAlt, VK_NUMPAD0 + 3, keyKindUp}, {0, VK_MENU, keyKindUp},
        {0, u'\u00E9', keyKindCharacter}, // 233 in the keyboard's ANSI code page, 1252
    };
    // The order matters too: the release of Alt is reported first, already without the Alt
    // modifier, and then the character.
    EXPECT_EQ(recorder.calls, expected);
}

TEST_F(KeyInput, AltCodeRows) {
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        std::vector<char16_t> typed;
    };
    // Digits add up in tens: 2, 3, 3 is 2, 23, 233. Down and Page Down count as keypad 2 and 3.
    // The sum 256 is the first that types nothing, and fourteen nines exceed 32 bits, so a sum
    // that wrapped around could wrongly type a character.
    const Case cases[] = {
        {"OEM code page", {VK_NUMPAD0 + 2, VK_NUMPAD0 + 3, VK_NUMPAD0 + 3}, {u'\u0398'}},
        {"control-code glyph", {VK_NUMPAD0 + 7}, {u'\u2022'}},
        {"32 is the space", {VK_NUMPAD0 + 3, VK_NUMPAD0 + 2}, {u' '}},
        {"keypad keys without NumLock", {VK_DOWN, VK_NEXT, VK_NEXT}, {u'\u0398'}},
        {"256 and over type nothing", {VK_NUMPAD0 + 2, VK_NUMPAD0 + 5, VK_NUMPAD0 + 6}, {}},
        {"any number of digits", std::vector<UINT>(14, VK_NUMPAD0 + 9), {}},
        {"0 types nothing", {VK_NUMPAD0}, {}},
        // A non-digit ends the code; it types its own character, the digits after it nothing.
        {"a letter ends it", {VK_NUMPAD0 + 6, 'X', VK_NUMPAD0 + 5}, {u'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.calls.clear();
        altCode(c.keys);
        EXPECT_EQ(recorder.characters(), c.typed);
        // The decoder must be out of the Alt code after each row, including those that typed
        // nothing, because the next row goes on with the same state.
        EXPECT_EQ(state.altMode, altCodeNone);
    }
}

TEST_F(KeyInput, HandledKeyDownsSwallowTheirCharacter) {
    // The down of A is marked handled, so the "a" that translation makes from it is dropped. B is
    // not handled and its character comes through.
    recorder.handledDowns = {'A'};
    window.play(WM_KEYDOWN, 'A', keyBits(0x1E));
    window.play(WM_KEYDOWN, 'B', keyBits(0x30));
    decodeAll();
    EXPECT_EQ(recorder.characters(), std::vector<char16_t>{u'b'});

    // A packed Unicode character comes through all the same, in Unicode windows only.
    const WPARAM packedEuro = WPARAM(0x20AC) << 16 | 0xFF;
    for (bool unicode : {true, false}) {
        recorder.calls.clear();
        window.play(WM_KEYDOWN, 'A', keyBits(0x1E));
        // Takes the key and its translated character without decoding them. The recorder then sees
        // only the two messages passed by hand below.
        window.takeAll();
        // A is still listed as handled, so this down makes the decoder swallow an ordinary
        // character. The packed one must get past that.
        decodeKeyMessage(window.handle, {WM_KEYDOWN, 'A', keyBits(0x1E), 0}, {Recorder::call, &recorder}, state,
                         unicode);
        decodeKeyMessage(window.handle, {WM_CHAR, packedEuro, keyBits(0x1E), 0}, {Recorder::call, &recorder}, state,
                         unicode);
        EXPECT_EQ(recorder.characters(), unicode ? std::vector<char16_t>{u'\u20AC'} : std::vector<char16_t>{});
    }
}

TEST_F(KeyInput, ModifiersAndTranslatedCharacters) {
    window.play(WM_KEYDOWN, VK_SHIFT, keyBits(0x2A));
    // With Shift down the US layout translates this key to the at sign, while the key down still
    // reports the plain key.
    window.play(WM_KEYDOWN, '2', keyBits(0x03));
    window.play(WM_KEYUP, VK_SHIFT, keyBits(0x2A, KF_UP));
    // Alt itself was never pressed: the modifier comes from the context bit of this message alone.
    window.play(WM_SYSKEYDOWN, 'F', keyBits(0x21, KF_ALTDOWN)); // bit 29: Alt
    decodeAll();
    const std::vector<Key> expected{
        {modifierShift, VK_SHIFT, keyKindDown},  {modifierShift, '2', keyKindDown},
        {modifierShift, u'@', keyKindCharacter}, {0, VK_SHIFT, keyKindUp},
        {modifierAlt, 'F', keyKindDown},         {modifierAlt, u'f', keyKindCharacter},
    };
    EXPECT_EQ(recorder.calls, expected);

    // Only the six key messages are the decoder's; dead keys are not.
    EXPECT_FALSE(decodeKeyMessage(0, {0x0103, 'a', 0, 0}, {Recorder::call, &recorder}, state, true));
    EXPECT_FALSE(decodeKeyMessage(0, {WM_MOUSEMOVE, 0, 0, 0}, {Recorder::call, &recorder}, state, true));
}

TEST_F(KeyInput, OtherWindowsGetCharactersOfTheKeyboardsCodePage) {
    // The byte 0xE9 is a Latin letter in code page 1252 and a Cyrillic one in 1251. The window
    // stays the same and only the locale changes.
    for (const auto& [lcid, codePage, e9] :
         {std::tuple{0x0409u, 1252u, u'\u00E9'}, std::tuple{0x0419u, 1251u, u'\u0439'}}) {
        overrideUserDefaultLcid(lcid);
        EXPECT_EQ(keyboardCodePage(), codePage);
        recorder.calls.clear();
        // The last argument says that the window is not a Unicode one, so the character code is a
        // byte to be converted.
        decodeKeyMessage(0, {WM_CHAR, 0xE9, keyBits(0x12), 0}, {Recorder::call, &recorder}, state, false);
        EXPECT_EQ(recorder.characters(), std::vector<char16_t>{e9});
    }
}

TEST(KeyHelpers, CodePagesKeypadAndAltCodes) {
    // Codes over 255 do not fit a single byte and pass unchanged: 300 is 0x12C and becomes U+012C.
    // Smaller ones are converted, such as 0x80 to the euro sign.
    EXPECT_EQ(charFromCodePage(300, 1252), u'\u012C');
    EXPECT_EQ(charFromCodePage(0x80, 1252), u'\u20AC');
    EXPECT_EQ(charFromCodePage(0x01, 437), u'\u263A');
    EXPECT_EQ(keypadDigit(VK_NUMPAD0 + 4), 4);
    EXPECT_EQ(keypadDigit(VK_HOME), 7);
    // The 7 of the top row is no keypad key, so it gives no digit. That differs from the digit 0,
    // which is a value.
    EXPECT_EQ(keypadDigit('7'), std::nullopt);

    host::overrideUserDefaultLcid(0x0409);
    struct Case {
        int32_t code;
        bool ansi;
        char16_t typed;
    };
    // The flag chooses the ANSI code page, as a leading zero does when typing. Code 128 is the
    // euro sign with it and U+00C7 without. Code 1 gives a glyph either way, never a control
    // character, and 0 and 256 give no character.
    const Case cases[] = {
        {0, true, 0},
        {1, false, inputTexts.controlCodeGlyphs[1]},
        {1, true, u'\u263A'},
        {32, true, u' '},
        {33, true, u'!'},
        {128, true, u'\u20AC'},
        {128, false, u'\u00C7'},
        {255, false, u'\u00A0'},
        {256, true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(composeAltCode(c.code, c.ansi), c.typed) << c.code;
    host::overrideUserDefaultLcid(std::nullopt);
}

} // namespace
} // namespace zt
