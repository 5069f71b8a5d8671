/*
 * Runs the clipboard object against the host's clipboard functions and the null driver's system
 * clipboard, covering opening, text, sequence numbers and change signals. Openings are counted and
 * must be balanced, since the fixture expects a count of zero at the end of each test. Reads and
 * writes open the clipboard themselves or join an opening already held. A change reaches the
 * signal handler through a window notification or, without one, through a timer driven by fake
 * ticks.
 */
#include "platform/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "host/kernel/global_memory.h"
#include "host/winsys/clipboard.h"
#include "imaging/pictures/dib_section.h"
#include "platform/platform_texts.h"
#include "tests/platform/clipboard/clipboard_fixture.h"

namespace zt::test {
namespace {

using host::CF_DIB;
using host::CF_UNICODETEXT;

// Adds no terminator. Tests that want one pass a length to the string constructor, which would
// otherwise stop at the first zero unit.
Bytes utf16Bytes(const std::u16string& units) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(units.data());
    return Bytes(bytes, bytes + units.size() * sizeof(char16_t));
}

TEST_F(ClipboardTest, OpeningsNestAndTheOutermostCloses) {
    // A close without an opening is ignored; the count must not fall to -1, or the next open would
    // not be seen as the outermost.
    clipboard->close();
    EXPECT_EQ(clipboard->openCount(), 0);
    ASSERT_TRUE(clipboard->open());
    EXPECT_EQ(clipboard->ownerWindow(), hidden());
    EXPECT_EQ(host::GetOpenClipboardWindow(), hidden());
    ASSERT_TRUE(clipboard->open());
    clipboard->close();
    EXPECT_EQ(clipboard->openCount(), 1);
    EXPECT_EQ(host::GetOpenClipboardWindow(), hidden());
    clipboard->close();
    EXPECT_EQ(clipboard->openCount(), 0);
    EXPECT_EQ(clipboard->ownerWindow(), 0u);
    EXPECT_EQ(host::GetOpenClipboardWindow(), 0u);
}

TEST_F(ClipboardTest, BusyWhileAnotherProgramHoldsIt) {
    clipboard->setText(u"before");
    // From here on every call that needs the clipboard fails, including setText, which returns
    // nothing and shows it only through busy.
    nullDriver().setClipboardHeldElsewhere(true);
    EXPECT_FALSE(clipboard->open());
    EXPECT_TRUE(clipboard->busy());
    EXPECT_EQ(clipboard->openCount(), 0);
    String text = u"left over";
    EXPECT_FALSE(clipboard->text(text));
    // A failed read still empties the output, so the caller cannot mistake old contents for
    // clipboard text.
    EXPECT_EQ(text, u"");
    // Even the empty prefix, which matches any stored text, gives false when the text cannot be
    // read.
    EXPECT_FALSE(clipboard->textBeginsWith(u"", false));
    clipboard->setText(u"lost");
    EXPECT_FALSE(clipboard->image());
    EXPECT_TRUE(clipboard->busy());
    nullDriver().setClipboardHeldElsewhere(false);
    // The first successful opening clears the busy flag, and the text shows that the write made in
    // between had no effect.
    ASSERT_TRUE(clipboard->text(text));
    EXPECT_FALSE(clipboard->busy());
    EXPECT_EQ(text, u"before");
}

TEST_F(ClipboardTest, AnOpeningForAnotherWindowMakesItBusyToo) {
    // Opened for no window, while the clipboard object opens for the hidden one, so the host
    // refuses the second opening although both belong to this process.
    ASSERT_TRUE(host::OpenClipboard(0));
    EXPECT_FALSE(clipboard->open());
    EXPECT_TRUE(clipboard->busy());
    host::CloseClipboard();
    EXPECT_TRUE(clipboard->open());
    EXPECT_FALSE(clipboard->busy());
    clipboard->close();
}

TEST_F(ClipboardTest, WithoutAnApplicationItOpensForNoWindow) {
    guiApplication->shutdown();
    guiApplication->free();
    ASSERT_TRUE(clipboard->open());
    EXPECT_EQ(clipboard->ownerWindow(), 0u);
    clipboard->close();
    // Emptied without an owner, the clipboard takes no text.
    clipboard->setText(u"lost");
    EXPECT_FALSE(host::IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(ClipboardTest, TextRoundTrips) {
    String text = u"left over";
    // An empty clipboard is a successful read of an empty text, unlike a clipboard that cannot be
    // opened.
    ASSERT_TRUE(clipboard->text(text));
    EXPECT_EQ(text, u"");
    // The last character lies outside the basic plane and takes two UTF-16 units, so a count of
    // characters instead of units would cut it.
    const String written = u"Gr\u00FC\u00DFe \u4E16\u754C \U0001F600";
    clipboard->setText(written);
    ASSERT_TRUE(clipboard->text(text));
    EXPECT_EQ(text, written);
    EXPECT_EQ(nullDriver().systemClipboardText(), std::optional<std::u16string>(written));
    // Text without a terminator ends at the block's end.
    putBlock(CF_UNICODETEXT, utf16Bytes(u"abc"));
    ASSERT_TRUE(clipboard->text(text));
    EXPECT_EQ(text, u"abc");
    const Char buffer[] = u"xyz";
    // Two of the three letters are taken and a terminator is added, so the block checked below
    // holds exactly three units, or 6 bytes.
    clipboard->setTextBuffer(buffer, 2);
    ASSERT_TRUE(clipboard->text(text));
    EXPECT_EQ(text, u"xy");
    EXPECT_EQ(blockBytes(CF_UNICODETEXT), utf16Bytes(std::u16string(u"xy\0", 3)));
}

TEST_F(ClipboardTest, AnotherProgramsTextIsRead) {
    nullDriver().setForeignClipboardText(u"\u00C9t\u00E9");
    String text;
    ASSERT_TRUE(clipboard->text(text));
    EXPECT_EQ(text, u"\u00C9t\u00E9");
    // Both letters differ in case from the stored text, so an accented letter has to fold as well
    // as a plain one.
    EXPECT_TRUE(clipboard->textBeginsWith(u"\u00E9T", true));
}

TEST_F(ClipboardTest, PicturesInOneOpeningShareOneEmptying) {
    Ref<DibSection> section = DibSection::create();
    section->allocate(2, 2, 24);
    const int32_t start = clipboard->sequenceNumber();
    ASSERT_TRUE(clipboard->open());
    // The first picture of an opening empties the clipboard and the second is stored without
    // emptying it again.
    clipboard->setDib(section.get());
    clipboard->setDib(section.get());
    clipboard->close();
    // One emptying and two pictures.
    EXPECT_EQ(clipboard->sequenceNumber(), start + 3);
    EXPECT_TRUE(host::IsClipboardFormatAvailable(CF_DIB));
    // Each outer opening empties once more; text always empties.
    ASSERT_TRUE(clipboard->open());
    clipboard->setDib(section.get());
    clipboard->setText(u"t");
    EXPECT_FALSE(host::IsClipboardFormatAvailable(CF_DIB));
    clipboard->setDib(section.get());
    clipboard->close();
    // In the second opening the first picture counts 2, the text counts 2, and the last picture
    // only 1 because this opening has already emptied. Together with the first three that makes
    // start + 8, and text and picture are both present.
    EXPECT_EQ(clipboard->sequenceNumber(), start + 3 + 2 + 2 + 1);
    EXPECT_TRUE(host::IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(host::IsClipboardFormatAvailable(CF_DIB));
}

TEST_F(ClipboardTest, TextBeginsWithThePrefix) {
    struct Case {
        const char* what;
        Bytes block;
        String prefix;
        bool ignoreCase;
        bool begins;
    };
    // The lengths include the terminator: 11 letters and spaces plus one here, and 7 letters plus
    // one in the Greek text.
    const Bytes hello = utf16Bytes(std::u16string(u"Hello W\u00F6rld\0", 12));
    const Bytes greek = utf16Bytes(std::u16string(u"\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3\0", 8));
    const Bytes unterminated = utf16Bytes(u"abc");
    const Case cases[] = {
        {"the same case", hello, u"Hello", false, true},
        {"another case", hello, u"hello", false, false},
        {"another case, folded", hello, u"hello", true, true},
        {"the whole text", hello, u"Hello W\u00F6rld", false, true},
        {"non-ASCII folded", hello, u"HELLO W\u00D6RLD", true, true},
        {"non-ASCII unfolded", hello, u"Hello W\u00D6", false, false},
        {"longer than the text", hello, u"Hello W\u00F6rld!", false, false},
        {"longer than the text, folded", hello, u"hello w\u00F6rld!", true, false},
        {"empty", hello, u"", false, true},
        {"empty, folded", hello, u"", true, true},
        {"Greek folded", greek, u"\u03C3\u03AF\u03C3\u03C5", true, true},
        {"without terminator", unterminated, u"abc", false, true},
        {"without terminator, folded", unterminated, u"ABC", true, true},
        {"past the block", unterminated, u"abcd", false, false},
        {"past the block, folded", unterminated, u"ABCD", true, false},
        {"an empty text", utf16Bytes(std::u16string(1, u'\0')), u"", false, true},
        {"an empty text and a prefix", utf16Bytes(std::u16string(1, u'\0')), u"a", true, false},
    };
    for (const Case& c : cases) {
        putBlock(CF_UNICODETEXT, c.block);
        EXPECT_EQ(clipboard->textBeginsWith(c.prefix, c.ignoreCase), c.begins) << c.what;
        // Checked after matches and mismatches alike, since each way out of the comparison has to
        // close what it opened.
        EXPECT_EQ(clipboard->openCount(), 0) << c.what;
    }
    clipboard->clear();
    // With no text stored even the empty prefix does not match, whereas a stored empty text does
    // match it.
    EXPECT_FALSE(clipboard->textBeginsWith(u"", false));
}

TEST_F(ClipboardTest, BlocksThatCannotBeHadChangeNothingAndAreLogged) {
    clipboard->setText(u"kept");
    const int32_t number = clipboard->sequenceNumber();
    host::failNextGlobalAllocs(1);
    clipboard->setText(u"lost");
    host::failNextGlobalLocks(1);
    clipboard->setText(u"lost");
    // Emptying would raise the number, so the block must be allocated and locked before the
    // clipboard is emptied. In the other order a failed write would destroy the text that was
    // there.
    EXPECT_EQ(clipboard->sequenceNumber(), number);
    EXPECT_EQ(loggedLines(), (std::vector<String>{clipboardTexts.logNoBlock, clipboardTexts.logNoBlock}));

    loggedLines().clear();
    String text = u"x";
    host::failNextGlobalLocks(1);
    EXPECT_FALSE(clipboard->text(text));
    EXPECT_EQ(text, u"");
    host::failNextGlobalLocks(1);
    // The stored text does begin with this prefix, so the false answer can only come from the
    // failed lock.
    EXPECT_FALSE(clipboard->textBeginsWith(u"k", false));
    EXPECT_EQ(loggedLines(), (std::vector<String>{clipboardTexts.logBlockNotLocked, clipboardTexts.logBlockNotLocked}));
    ASSERT_TRUE(clipboard->text(text));
    EXPECT_EQ(text, u"kept");
}

TEST_F(ClipboardTest, ANotificationOfTheHiddenWindowSignals) {
    clipboard->refresh();
    signals->count = 0;
    nullDriver().setForeignClipboardText(u"theirs");
    // The foreign change is noticed when the hidden window's messages are processed. The second
    // call finds nothing new and must not signal again.
    guiApplication->processMessages();
    EXPECT_EQ(signals->count, 1);
    guiApplication->processMessages();
    EXPECT_EQ(signals->count, 1);
}

TEST_F(ClipboardTest, AWriteSignalsOnceThroughTheNotification) {
    clipboard->refresh();
    signals->count = 0;
    clipboard->writeAndMark(u"ours");
    // The signal has arrived by the time writeAndMark returns, without the test processing
    // messages. The timer must then be off, or the tick at 1100 would signal twice.
    EXPECT_EQ(signals->count, 1);
    FakeTicks::tickAt(1100);
    EXPECT_EQ(signals->count, 1);
    EXPECT_FALSE(clipboard->timer().isEnabled());
}

TEST_F(ClipboardTest, AWriteSignalsThroughTheTimerWithoutNotifications) {
    clipboard->refresh();
    signals->count = 0;
    guiApplication->setClipboardListening(false);
    clipboard->writeAndMark(u"ours");
    guiApplication->processMessages();
    EXPECT_EQ(signals->count, 0);
    // The clock starts at 1000, so 50 is too early and 100 is due. After its one signal the timer
    // switches itself off.
    FakeTicks::tickAt(1050);
    EXPECT_EQ(signals->count, 0);
    FakeTicks::tickAt(1100);
    EXPECT_EQ(signals->count, 1);
    EXPECT_FALSE(clipboard->timer().isEnabled());
}

TEST_F(ClipboardTest, TheModuleKeepsOneClipboard) {
    Clipboard* first = clipboard;
    EXPECT_EQ(clipboardNotifier, first);
    // Starting a module that already runs must leave both globals pointing to the same object.
    // Whether that is the earlier one is not checked.
    startClipboardModule();
    EXPECT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboardNotifier, clipboard);
    stopClipboardModule();
    EXPECT_EQ(clipboard, nullptr);
    EXPECT_EQ(clipboardNotifier, nullptr);
    // The fixture's TearDown asks the clipboard for its open count before it restarts the module,
    // so leaving the pointer null here would crash it.
    startClipboardModule();
}

} // namespace
} // namespace zt::test
