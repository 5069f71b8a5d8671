/*
 * Checks the clipboard's rules of opening, ownership of blocks, sequence numbers and messages to
 * listeners, against a null driver that plays the system clipboard. A change runs through
 * OpenClipboard, EmptyClipboard, SetClipboardData and CloseClipboard; at the close our text goes
 * to the driver and the listeners are told. Another program's copy is set on the driver and
 * arrives through pump, or when the sequence number is asked. The fixture's window is a listener
 * in every test, and the count of live memory blocks must be back at its starting value at the
 * end.
 */
#include "host/winsys/clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "host/kernel/errors.h"
#include "host/winsys/messages.h"
#include "host/winsys/system_services.h"
#include "tests/host/winsys/probe.h"
#include "tests/support/null_driver.h"

namespace host::test {
namespace {

using zt::test::nullDriver;

void listen(HWND window, bool on) {
    // The listener functions are looked up by name among the built-in procedures of user32 and
    // called through a pointer.
    auto entry = reinterpret_cast<ClipboardFormatListenerProc>(
        builtInProcedure(u"user32", on ? "AddClipboardFormatListener" : "RemoveClipboardFormatListener"));
    ASSERT_TRUE(entry(window));
}

// The block belongs to the caller until SetClipboardData accepts it; after a refusal the caller
// still has to free it.
HGLOBAL textBlock(const std::u16string& text) {
    return globalBlockFromText(text.data(), text.size());
}

HGLOBAL bytesBlock(std::size_t size) {
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size);
}

void pump() {
    MSG message{};
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Counts since the last resetProbe, which empties the log.
int32_t updatesOf(HWND window) {
    std::vector<UINT> messages = loggedMessages(window);
    return static_cast<int32_t>(std::count(messages.begin(), messages.end(), WM_CLIPBOARDUPDATE));
}

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        resetProbe();
        nullDriver().resetClipboard();
        resetClipboard();
        // Counted after the clipboard is emptied, so that blocks left from an earlier test are not
        // part of the starting value.
        live = liveGlobalBlockCount();
        window = createProbe();
        listen(window, true);
    }
    void TearDown() override {
        // The clipboard gives up its blocks first, or they would count as leaked. The listener is
        // removed while its window still exists.
        resetClipboard();
        EXPECT_EQ(liveGlobalBlockCount(), live);
        listen(window, false);
        DestroyWindow(window);
        nullDriver().resetClipboard();
    }
    // Our change: emptied, the blocks set, closed.
    void put(std::initializer_list<std::pair<UINT, HGLOBAL>> data) {
        // A failed assertion leaves only this function, not the test that called it.
        ASSERT_TRUE(OpenClipboard(window));
        EmptyClipboard();
        for (const auto& [format, block] : data) SetClipboardData(format, block);
        CloseClipboard();
    }
    std::optional<std::u16string> text() {
        if (!OpenClipboard(window)) return std::nullopt;
        // The block stays the clipboard's, so its text is copied out before the close and nothing
        // is freed here. Nothing is returned both when the open fails and when there is no text.
        HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
        std::optional<std::u16string> out = block ? globalBlockText(block) : std::nullopt;
        CloseClipboard();
        return out;
    }

    int32_t live = 0;
    HWND window = 0;
};

TEST_F(Clipboard, OneWindowHoldsItOpenAtATime) {
    HWND other = createProbe();
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_EQ(GetOpenClipboardWindow(), window);
    // The window that holds it may open it again; a second window may not.
    EXPECT_TRUE(OpenClipboard(window));
    EXPECT_FALSE(OpenClipboard(other));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    BOOL opened = TRUE;
    uint32_t error = 0;
    std::thread elsewhere([&] {
        opened = OpenClipboard(0);
        // The last error is kept per thread, so it is read on the thread that failed and carried
        // out in a variable. Opening for no window does not help there, and that thread cannot
        // close what this one opened.
        error = GetLastError();
        EXPECT_FALSE(CloseClipboard());
    });
    elsewhere.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    // Opened twice, it closes once.
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), 0u);
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_TRUE(OpenClipboard(other));
    EXPECT_TRUE(CloseClipboard());
    DestroyWindow(other);
    EXPECT_FALSE(OpenClipboard(other));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Clipboard, AnotherProgramHoldingItRefusesTheOpen) {
    nullDriver().setClipboardHeldElsewhere(true);
    // No window here has it open; the refusal comes from the driver alone.
    EXPECT_FALSE(OpenClipboard(window));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    nullDriver().setClipboardHeldElsewhere(false);
    EXPECT_TRUE(OpenClipboard(window));
    CloseClipboard();
}

TEST_F(Clipboard, ChangesAndReadsNeedItOpenHere) {
    HGLOBAL block = textBlock(u"x");
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), 0u);
    // The refused block is still ours; without this the count in TearDown would not match.
    GlobalFree(block);
}

TEST_F(Clipboard, TheClipboardTakesOverTheBlocks) {
    const DWORD start = GetClipboardSequenceNumber();
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), window);
    HGLOBAL first = textBlock(u"one"), second = textBlock(u"two"), picture = bytesBlock(44);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, first), first);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, second), second);
    // The second text replaced the first under the same format, and the replaced block was freed.
    EXPECT_EQ(GlobalFlags(first), GMEM_INVALID_HANDLE);
    EXPECT_EQ(SetClipboardData(CF_DIB, picture), picture);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), second);
    EXPECT_EQ(GetClipboardData(CF_DIB), picture);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), 0u);
    // No delayed rendering, no handles of no block.
    EXPECT_EQ(SetClipboardData(CF_TEXT, 0), 0u);
    // This handle died with the replacement above, so it names no block any more.
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // One step for emptying and one for each of the three blocks accepted; the two refused calls
    // add none.
    EXPECT_EQ(GetClipboardSequenceNumber(), start + 4);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(text(), std::optional<std::u16string>(u"two"));
    // Emptying without setting anything frees the text and the picture, which brings the count of
    // blocks back to the start.
    put({});
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(liveGlobalBlockCount(), live);
}

TEST_F(Clipboard, OpenedForNoWindowItTakesNoDataOnceEmptied) {
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), 0u);
    HGLOBAL block = textBlock(u"x");
    // Emptying made the window it was opened for the owner, here none, and without an owner data
    // is refused. The block therefore stays ours to free.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), 0u);
    GlobalFree(block);
    CloseClipboard();
}

TEST_F(Clipboard, ClosingAChangeTellsTheListeners) {
    ASSERT_TRUE(OpenClipboard(window));
    // Opening and closing without a change sends nothing.
    CloseClipboard();
    EXPECT_EQ(updatesOf(window), 0);
    const DWORD before = GetClipboardSequenceNumber();
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, textBlock(u"a"));
    EXPECT_EQ(updatesOf(window), 0);
    // One step for the emptying and one for the text; the number moves at once, while the
    // listeners wait for the close.
    EXPECT_EQ(GetClipboardSequenceNumber(), before + 2);
    CloseClipboard();
    // A listener of this thread hears of it before the close returns.
    EXPECT_EQ(updatesOf(window), 1);
    // Shows that no second message was left in the queue.
    pump();
    EXPECT_EQ(updatesOf(window), 1);
}

TEST_F(Clipboard, OurTextGoesToTheSystemClipboard) {
    nullDriver().clearCalls();
    put({{CF_UNICODETEXT, textBlock(u"h\u00E9llo \U0001F600")}});
    EXPECT_EQ(nullDriver().systemClipboardText(), std::optional<std::u16string>(u"h\u00E9llo \U0001F600"));
    // A picture alone leaves other programs no text.
    put({{CF_DIB, bytesBlock(44)}});
    EXPECT_EQ(nullDriver().systemClipboardText(), std::optional<std::u16string>(u""));
    // The number is the length in UTF-16 units: five letters, a space and two units for the emoji
    // make 8. Each close hands over text once, and the picture alone hands over an empty one.
    EXPECT_EQ(nullDriver().calls(), (std::vector<std::string>{"clipboardText 8", "clipboardText 0"}));
}

TEST_F(Clipboard, AnotherProgramsCopyDropsOurData) {
    put({{CF_DIB, bytesBlock(44)}});
    const DWORD before = GetClipboardSequenceNumber();
    resetProbe();
    const std::u16string foreign = u"caf\u00E9 \u4E2D";
    nullDriver().setForeignClipboardText(foreign);
    pump();
    // One message and one step of the number for the whole foreign change, though it both drops
    // our picture and brings a text.
    EXPECT_EQ(updatesOf(window), 1);
    EXPECT_EQ(GetClipboardSequenceNumber(), before + 1);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(GetClipboardOwner(), 0u);
    ASSERT_TRUE(OpenClipboard(window));
    HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(block, 0u);
    // Asking again gives the same block, not a new copy.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), block);
    // A terminated block of the clipboard's own.
    ASSERT_EQ(GlobalSize(block), (foreign.size() + 1) * 2);
    const auto* units = static_cast<const char16_t*>(GlobalLock(block));
    EXPECT_EQ(std::u16string(units, foreign.size()), foreign);
    EXPECT_EQ(units[foreign.size()], 0);
    GlobalUnlock(block);
    EXPECT_EQ(GetClipboardData(CF_DIB), 0u);
    CloseClipboard();
    // Something that is not text leaves no text.
    nullDriver().setForeignClipboardText(std::nullopt);
    pump();
    EXPECT_EQ(updatesOf(window), 2);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // The block handed out earlier went with the foreign text, so a handle kept past the close can
    // go dead.
    EXPECT_EQ(GlobalFlags(block), GMEM_INVALID_HANDLE);
}

TEST_F(Clipboard, WithoutReportsAChangeIsFoundWhenTheNumberIsAsked) {
    nullDriver().setClipboardReports(false);
    put({{CF_UNICODETEXT, textBlock(u"ours")}});
    const DWORD before = GetClipboardSequenceNumber();
    resetProbe();
    nullDriver().setForeignClipboardText(u"theirs");
    pump();
    EXPECT_EQ(updatesOf(window), 0);
    // Asking is what finds the change: the first call moves the number by one, the second finds
    // nothing new and repeats it.
    EXPECT_EQ(GetClipboardSequenceNumber(), before + 1);
    EXPECT_EQ(GetClipboardSequenceNumber(), before + 1);
    // The message found this way waits in the queue, so the listener gets it only from this pump.
    pump();
    EXPECT_EQ(updatesOf(window), 1);
    EXPECT_EQ(text(), std::optional<std::u16string>(u"theirs"));
}

TEST_F(Clipboard, ReportsOfOurOwnChangeKeepOurData) {
    put({{CF_UNICODETEXT, textBlock(u"ours")}, {CF_DIB, bytesBlock(44)}});
    const DWORD before = GetClipboardSequenceNumber();
    // A report by itself drops nothing: the system still holds the text we put there, so the
    // change is known as our own.
    clipboardChangedElsewhere();
    EXPECT_EQ(GetClipboardSequenceNumber(), before);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    // An empty text and none are the same to other programs.
    put({{CF_DIB, bytesBlock(44)}});
    // For the picture alone the driver was given an empty text; no text at all counts as equal to
    // that, and the picture stays.
    nullDriver().setForeignClipboardText(std::nullopt);
    pump();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
}

TEST_F(Clipboard, AChangeWhileOpenIsTakenAtTheClose) {
    put({{CF_DIB, bytesBlock(44)}});
    const DWORD before = GetClipboardSequenceNumber();
    resetProbe();
    ASSERT_TRUE(OpenClipboard(window));
    nullDriver().setForeignClipboardText(u"theirs");
    pump();
    // Whoever has the clipboard open keeps seeing the old data and the old number, even after the
    // report was pumped.
    EXPECT_NE(GetClipboardData(CF_DIB), 0u);
    EXPECT_EQ(GetClipboardSequenceNumber(), before);
    CloseClipboard();
    // The change put off is taken up once, with one message and one step of the number.
    pump();
    EXPECT_EQ(updatesOf(window), 1);
    EXPECT_EQ(GetClipboardSequenceNumber(), before + 1);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

TEST_F(Clipboard, DataSetWithoutEmptyingKeepsTheForeignText) {
    nullDriver().setForeignClipboardText(u"theirs");
    pump();
    ASSERT_TRUE(OpenClipboard(window));
    // Without EmptyClipboard the picture joins the other program's text, and closing must not
    // overwrite that text in the system clipboard.
    SetClipboardData(CF_DIB, bytesBlock(44));
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(text(), std::optional<std::u16string>(u"theirs"));
    EXPECT_EQ(nullDriver().systemClipboardText(), std::optional<std::u16string>(u"theirs"));
}

} // namespace
} // namespace host::test
