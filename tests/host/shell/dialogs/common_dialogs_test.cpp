/*
 * Checks the open and save file dialogs driven by an OPENFILENAMEW record, with a scripted backend
 * in place of a real dialog. A test queues an answer, calls GetOpenFileNameW or GetSaveFileNameW,
 * then looks at the record's buffer, the extended error and the request the backend received. An
 * answer can carry steps, which reach the hook procedure as notifications, and a callback that
 * runs while the dialog's windows exist. The hook writes what it sees to a shared log that the
 * fixture clears before each test.
 */
#include "host/shell/dialogs/common_dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/shell/dialogs/dialog_constants.h"
#include "host/winsys/messages.h"
#include "tests/host/shell/dialogs/dialog_test_support.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

using test::ScriptedBackendScope;
using test::TestWindow;

// What the hook procedure saw: messages, notification codes and what the dialog answered.
struct HookLog {
    std::vector<UINT> messages;
    std::vector<UINT> notices;
    std::vector<std::u16string> selections;
    // Keeps its value after the dialog has closed, so a test can ask whether the window is really
    // gone.
    HWND hookDialog = 0;
};
// Global because the hook is a plain function pointer and has no object of its own to write to.
HookLog hookLog;

UINT_PTR recordingHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        hookLog.hookDialog = dialog;
        hookLog.messages.push_back(message);
    } else if (message == WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const OFNOTIFYW*>(lParam);
        hookLog.notices.push_back(notice->hdr.code);
        if (notice->hdr.code == CDN_SELCHANGE) {
            char16_t path[261] = {};
            // The hook's window is a child of the file dialog, and the dialog itself answers the
            // CDM messages. The array has one unit more than the stated size.
            const LRESULT need = SendMessageW(GetParent(dialog), CDM_GETFILEPATH, 260, reinterpret_cast<LPARAM>(path));
            // The answer counts the terminator: "/data/a.png" has 11 characters and gives 12.
            EXPECT_EQ(static_cast<std::size_t>(need), std::u16string(path).size() + 1);
            hookLog.selections.push_back(path);
        }
    }
    return 0;
}

class LegacyDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        hookLog = {};
        // Two units more than nMaxFile states, all zero, so text copied in by a test is already
        // terminated.
        buffer.assign(262, u'\0');
        record.lStructSize = sizeof record;
        record.hwndOwner = owner.handle;
        record.lpstrFile = buffer.data();
        record.nMaxFile = 260;
        // Pairs of description and patterns, each ended by a null. The literal's own terminator
        // adds the second null that closes the list.
        record.lpstrFilter = u"Pictures\0*.png;*.jpg\0All\0*.*\0";
        // Filter numbers start at 1, so this selects "All".
        record.nFilterIndex = 2;
        record.lpfnHook = recordingHook;
        record.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
    }
    // Reads up to the first null, so for a result of several files it would give the folder alone.
    std::u16string file() const { return buffer.data(); }

    ScriptedBackendScope scope;
    TestWindow owner;
    std::vector<char16_t> buffer;
    OPENFILENAMEW record{};
};

TEST_F(LegacyDialogs, OpenGivesThePathAndTheRequestCarriesTheRecord) {
    const std::u16string start = u"start.png";
    std::copy(start.begin(), start.end(), buffer.begin());
    record.lpstrInitialDir = u"/pictures";
    record.lpstrTitle = u"Choose";
    record.lpstrDefExt = u"png";
    record.Flags |= OFN_FILEMUSTEXIST;
    ScriptedFileDialogAnswer answer;
    answer.answer = {FileDialogOutcome::confirmed, {u"/pictures/b.jpg"}, 1};
    answer.answer.outcome = FileDialogOutcome::confirmed;
    scope.backend->push(answer);
    // The file must exist: the scripted path does not, so the dialog fails.
    EXPECT_FALSE(GetOpenFileNameW(&record));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    // The request is recorded although the call failed, because the file is checked after the
    // backend has answered.
    ASSERT_EQ(scope.backend->requests().size(), 1u);
    const FileDialogRequest& request = scope.backend->requests()[0];
    EXPECT_EQ(request.kind, FileDialogKind::openOne);
    EXPECT_EQ(request.owner, owner.handle);
    EXPECT_EQ(request.title, u"Choose");
    EXPECT_EQ(request.initialFolder, u"/pictures");
    EXPECT_EQ(request.fileName, u"start.png");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, u"Pictures");
    EXPECT_EQ(request.filters[0].patterns, u"*.png;*.jpg");
    EXPECT_EQ(request.filterIndex, 2);
    EXPECT_EQ(request.defaultExtension, u"png");
    EXPECT_TRUE(request.fileMustExist);
    // Failed: the buffer holds what it held.
    EXPECT_EQ(file(), u"start.png");
}

TEST_F(LegacyDialogs, ConfirmedPathFilterIndexAndOffsets) {
    zt::test::TempFolder folder;
    // Widens the path byte by byte, which is right as long as the temporary folder's path is
    // ASCII.
    const std::u16string path = std::u16string(folder.path().begin(), folder.path().end()) + u"/photo.jpeg";
    // The backend answers filter 1 where the record began with 2, so the check below shows that
    // the choice is written back. The file does not exist, which is allowed here because
    // OFN_FILEMUSTEXIST is not set.
    scope.backend->push({{FileDialogOutcome::confirmed, {path}, 1}, {}, nullptr});
    ASSERT_TRUE(GetOpenFileNameW(&record));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(file(), path);
    EXPECT_EQ(record.nFilterIndex, 1u);
    // Both offsets count units from the start of the path: one points just past the last slash,
    // the other just past the dot.
    EXPECT_EQ(path.substr(record.nFileOffset), u"photo.jpeg");
    EXPECT_EQ(path.substr(record.nFileExtension), u"jpeg");
}

TEST_F(LegacyDialogs, SeveralFilesInOneFolderComeAsFolderAndNames) {
    record.Flags |= OFN_ALLOWMULTISELECT;
    scope.backend->pushPaths({u"/data/a.png", u"/data/b c.png"});
    ASSERT_TRUE(GetOpenFileNameW(&record));
    EXPECT_EQ(scope.backend->requests()[0].kind, FileDialogKind::openSeveral);
    // The length is given because the text holds nulls: 5 + 1 for the folder, 5 + 1 for the first
    // name, 7 for the second and 2 closing nulls make 21.
    const std::u16string expected(u"/data\0a.png\0b c.png\0\0", 21);
    EXPECT_EQ(std::u16string(buffer.data(), expected.size()), expected);
    // The first name begins after "/data" and its null, at 5 + 1.
    EXPECT_EQ(record.nFileOffset, 6);
    // One file of several: the one path.
    scope.backend->pushPaths({u"/data/a.png"});
    ASSERT_TRUE(GetOpenFileNameW(&record));
    // Unit 12 held the "b" of the previous result, so this also proves that the second closing
    // null is written.
    EXPECT_EQ(std::u16string(buffer.data(), 13), std::u16string(u"/data/a.png\0\0", 13));
    // Files of two folders do not fit the form.
    scope.backend->pushPaths({u"/data/a.png", u"/other/b.png"});
    EXPECT_FALSE(GetOpenFileNameW(&record));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_INVALIDFILENAME);
}

TEST_F(LegacyDialogs, ResultsThatDoNotFitAreRefused) {
    record.nMaxFile = 8;
    scope.backend->pushPaths({u"/data/long name.png"});
    EXPECT_FALSE(GetOpenFileNameW(&record));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // The first unit receives the size needed: 19 characters for the path and one for the
    // terminator.
    EXPECT_EQ(buffer[0], 20);
    // The first unit past the stated size has to stay untouched.
    EXPECT_EQ(buffer[8], 0);
}

TEST_F(LegacyDialogs, CancelAndFailureLeaveTheBuffer) {
    const std::u16string start = u"keep";
    std::copy(start.begin(), start.end(), buffer.begin());
    scope.backend->pushOutcome(FileDialogOutcome::cancelled);
    EXPECT_FALSE(GetOpenFileNameW(&record));
    // Cancelling also returns false. An extended error of zero is what sets it apart from a
    // failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    scope.backend->pushOutcome(FileDialogOutcome::failed);
    EXPECT_FALSE(GetSaveFileNameW(&record));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    EXPECT_EQ(file(), u"keep");
    EXPECT_EQ(scope.backend->requests()[1].kind, FileDialogKind::save);
}

TEST_F(LegacyDialogs, RecordsOfAnotherSizeOrWithoutBufferAreRefused) {
    record.lStructSize = 76;
    EXPECT_FALSE(GetOpenFileNameW(&record));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    record.lStructSize = sizeof record;
    record.nMaxFile = 0;
    EXPECT_FALSE(GetOpenFileNameW(&record));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    // Both records are refused before the backend is asked.
    EXPECT_TRUE(scope.backend->requests().empty());
}

TEST_F(LegacyDialogs, AnInitialNameIsReadOnlyUpToTheBuffer) {
    // No terminator within nMaxFile: the name ends there.
    std::fill(buffer.begin(), buffer.end(), u'n');
    // The whole vector is filled, spare units included, so the stated size is the one thing that
    // can end the name.
    record.nMaxFile = 5;
    scope.backend->pushOutcome(FileDialogOutcome::cancelled);
    GetOpenFileNameW(&record);
    EXPECT_EQ(scope.backend->requests()[0].fileName, u"nnnnn");
}

TEST_F(LegacyDialogs, TheHookSeesInitialisationThenTheBackendsChanges) {
    ScriptedFileDialogAnswer answer;
    answer.answer.outcome = FileDialogOutcome::cancelled;
    // The folder step becomes CDN_FOLDERCHANGE and the selection step CDN_SELCHANGE, both after
    // CDN_INITDONE.
    answer.steps = {{ScriptedFileDialogStep::Kind::folder, u"/data"},
                    {ScriptedFileDialogStep::Kind::selection, u"/data/a.png"}};
    HWND dialog = 0;
    // The layout is checked here because the windows are destroyed by the time GetOpenFileNameW
    // returns. The handle is kept outside the callback for the IsWindow check at the end.
    answer.during = [&](const FileDialogRequest&, FileDialogSession&) {
        dialog = GetParent(hookLog.hookDialog);
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(GetParent(dialog), owner.handle);
        // The file list at its fixed place, and the hook's dialog over the whole client area.
        const HWND list = GetDlgItem(dialog, lst1);
        ASSERT_NE(list, 0u);
        RECT listRect{}, client{}, hookRect{};
        GetWindowRect(list, &listRect);
        GetClientRect(dialog, &client);
        GetClientRect(hookLog.hookDialog, &hookRect);
        // GetWindowRect answers in screen coordinates, so widths are compared and not positions.
        EXPECT_EQ(listRect.right - listRect.left, legacyDialogLayout.fileList.right - legacyDialogLayout.fileList.left);
        EXPECT_EQ(hookRect.right, client.right);
        EXPECT_EQ(client.right, legacyDialogLayout.standardWidth);
    };
    scope.backend->push(answer);
    EXPECT_FALSE(GetOpenFileNameW(&record));
    EXPECT_EQ(hookLog.messages, std::vector<UINT>{WM_INITDIALOG});
    EXPECT_EQ(hookLog.notices, (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_SELCHANGE}));
    EXPECT_EQ(hookLog.selections, std::vector<std::u16string>{u"/data/a.png"});
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(IsWindow(hookLog.hookDialog));
}

TEST_F(LegacyDialogs, ATemplateWidensTheDialog) {
    // The last two values are the panel's width and height. The width is added to the standard
    // width, and the dialog becomes 400 high.
    const DLGTEMPLATE panel{0, 0, 0, 0, 0, 150, 400};
    record.Flags |= OFN_ENABLETEMPLATE;
    // The field carries the template's address and not a name, so the panel has to live until the
    // call returns.
    record.lpTemplateName = reinterpret_cast<const char16_t*>(&panel);
    ScriptedFileDialogAnswer answer;
    answer.answer.outcome = FileDialogOutcome::cancelled;
    answer.during = [&](const FileDialogRequest&, FileDialogSession&) {
        RECT client{};
        GetClientRect(hookLog.hookDialog, &client);
        EXPECT_EQ(client.right, legacyDialogLayout.standardWidth + 150);
        EXPECT_EQ(client.bottom, 400);
    };
    scope.backend->push(answer);
    GetOpenFileNameW(&record);
}

TEST_F(LegacyDialogs, TheOwnerIsDisabledWhileTheLoopRuns) {
    ScriptedFileDialogAnswer answer;
    answer.answer.outcome = FileDialogOutcome::cancelled;
    answer.during = [&](const FileDialogRequest&, FileDialogSession& session) {
        EXPECT_FALSE(IsWindowEnabled(owner.handle));
        // A disabled window still gets posted messages, so the owner handles this one once the
        // session pumps.
        PostMessageW(owner.handle, WM_USER + 7, 0, 0);
        EXPECT_TRUE(session.pumpMessages());
        EXPECT_EQ(test::receivedMessages(), std::vector<UINT>{WM_USER + 7});
    };
    scope.backend->push(answer);
    GetOpenFileNameW(&record);
    EXPECT_TRUE(IsWindowEnabled(owner.handle));
}

TEST_F(LegacyDialogs, TheOwnerComesBackAndTheWindowsGoWhenTheBackendRaises) {
    ScriptedFileDialogAnswer answer;
    answer.during = [](const FileDialogRequest&, FileDialogSession&) { throw std::runtime_error("backend"); };
    scope.backend->push(answer);
    // The exception passes through the dialog code to the caller, so the owner has to be enabled
    // and the windows destroyed while the stack unwinds.
    EXPECT_THROW(GetOpenFileNameW(&record), std::runtime_error);
    EXPECT_TRUE(IsWindowEnabled(owner.handle));
    EXPECT_FALSE(IsWindow(hookLog.hookDialog));
}

TEST_F(LegacyDialogs, AQuitMessageEndsTheDialogAndIsPostedAgain) {
    ScriptedFileDialogAnswer answer;
    // The backend confirms a path all the same, to show that the quit message outweighs its answer
    // and the call ends like a cancel.
    answer.answer = {FileDialogOutcome::confirmed, {u"/data/a.png"}, 0};
    answer.during = [](const FileDialogRequest&, FileDialogSession& session) {
        PostQuitMessage(3);
        // The first pump meets the quit message. The second still answers false, so the session
        // remembers that it has ended.
        EXPECT_FALSE(session.pumpMessages());
        EXPECT_FALSE(session.pumpMessages());
    };
    scope.backend->push(answer);
    EXPECT_FALSE(GetOpenFileNameW(&record));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    MSG message{};
    // The message is back in the queue with its exit code of 3, so the caller's own message loop
    // can end as well.
    ASSERT_TRUE(PeekMessageW(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
}

TEST_F(LegacyDialogs, SaveTakesTheDefaultExtensionAndChecksTheFolder) {
    zt::test::TempFolder folder;
    const std::u16string base = std::u16string(folder.path().begin(), folder.path().end());
    record.lpstrDefExt = u"txt";
    record.Flags |= OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    // The name has no extension, so the default one is added and "notes" becomes "notes.txt".
    scope.backend->pushPaths({base + u"/notes"});
    ASSERT_TRUE(GetSaveFileNameW(&record));
    EXPECT_EQ(file(), base + u"/notes.txt");
    EXPECT_TRUE(scope.backend->requests()[0].overwritePrompt);
    // The folder "missing" was not created, so OFN_PATHMUSTEXIST makes the call fail although the
    // backend confirmed the path.
    scope.backend->pushPaths({base + u"/missing/notes.txt"});
    EXPECT_FALSE(GetSaveFileNameW(&record));
}

} // namespace
} // namespace host
