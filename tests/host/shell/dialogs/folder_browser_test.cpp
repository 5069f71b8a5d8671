/*
 * Runs SHBrowseForFolderW against the scripted backend and checks the callback, the recorded
 * request and the returned item list. The fixture fills one BROWSEINFOW whose lParam points at its
 * log, so the callback can record what it is told and, if asked, send a selection back to the
 * window it was given.
 */
#include "host/shell/dialogs/folder_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shell/com.h"
#include "host/shell/special_folders.h"
#include "host/winsys/messages.h"
#include "tests/host/shell/dialogs/dialog_test_support.h"

namespace host {
namespace {

struct CallbackLog {
    std::vector<UINT> messages;
    HWND window = 0;
    const char16_t* select = nullptr;
};

int32_t recordingCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    auto* log = reinterpret_cast<CallbackLog*>(data);
    log->messages.push_back(message);
    log->window = window;
    // Sent from inside the callback, so the selection is in place before the backend gets its
    // request; there it becomes the initial folder.
    if (log->select) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(log->select));
    return 0;
}

class FolderBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        info.hwndOwner = owner.handle;
        info.pszDisplayName = name;
        info.lpszTitle = u"Pick";
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        info.lpfn = recordingCallback;
        info.lParam = reinterpret_cast<LPARAM>(&log);
    }

    test::ScriptedBackendScope scope;
    test::TestWindow owner;
    CallbackLog log;
    char16_t name[MAX_PATH] = {};
    BROWSEINFOW info{};
};

TEST_F(FolderBrowser, TheCallbackPreselectsAndTheChoiceComesAsAList) {
    log.select = u"/tmp";
    scope.backend->pushPaths({u"/usr/share"});
    ITEMIDLIST* chosen = SHBrowseForFolderW(&info);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(log.messages, std::vector<UINT>{BFFM_INITIALIZED});
    // The callback gets a window other than the owner, and that window is gone once the call
    // returns.
    EXPECT_NE(log.window, owner.handle);
    EXPECT_FALSE(IsWindow(log.window));
    const FileDialogRequest& request = scope.backend->requests().at(0);
    EXPECT_EQ(request.kind, FileDialogKind::folder);
    EXPECT_EQ(request.initialFolder, u"/tmp");
    EXPECT_EQ(request.owner, owner.handle);
    EXPECT_EQ(request.title, u"Pick");
    char16_t path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(chosen, path));
    EXPECT_EQ(std::u16string(path), u"/usr/share");
    EXPECT_EQ(std::u16string(name), u"share");
    CoTaskMemFree(chosen);
}

TEST_F(FolderBrowser, CancelGivesNoListAndAMissingFolderFails) {
    scope.backend->pushOutcome(FileDialogOutcome::cancelled);
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
    // The backend confirms this path, yet the folder does not exist, so the caller sees the same
    // null as after a cancel.
    scope.backend->pushPaths({u"/no such folder"});
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner.handle));
    EXPECT_EQ(SHBrowseForFolderW(nullptr), nullptr);
}

} // namespace
} // namespace host
