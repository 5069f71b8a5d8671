/*
 * Drives the hook that adds a preview panel to the legacy file dialog, mostly without opening such
 * a dialog. The fixture builds a window that answers path queries, a file list and a hook dialog
 * as its children, and sends the notifications a real dialog would send. CDN_INITDONE lays the
 * panel out, CDN_SELCHANGE makes the hook ask for the selected path and load it. The last test
 * goes through OpenFileDialog itself with a scripted selection.
 */
#include "platform/dialogs/preview_dialog_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "host/shell/dialogs/common_dialogs.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/platform_texts.h"
#include "tests/platform/dialogs/dialog_fixture.h"
#include "tests/platform/windows/test_window_class.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

using namespace host;

// A 3 x 1 BMP of 24 bits: file header (size 66, pixels at 54), info header (3 x 1, one plane,
// 24 bits, 12 bytes of pixels), then one row of three blue pixels padded to 12 bytes.
constexpr char bmp[] = "BM\x42\0\0\0\0\0\0\0\x36\0\0\0"
                       "\x28\0\0\0\x03\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x0c\0\0\0"
                       "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                       "\xff\0\0\xff\0\0\xff\0\0\0\0\0";

// What the stand-in dialog answers to CDM_GETFILEPATH.
String selected;

LRESULT standInDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CDM_GETFILEPATH) {
        // The answer counts the terminator, and a buffer that is too small gets nothing but that
        // count: a path of 4 characters needs room for 5.
        if (selected.size() + 1 > wParam) return static_cast<LRESULT>(selected.size() + 1);
        std::memcpy(reinterpret_cast<Char*>(lParam), selected.c_str(), (selected.size() + 1) * sizeof(Char));
        return static_cast<LRESULT>(selected.size() + 1);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A dialog with the file list at (8, 40)-(432, 272) and a hook dialog over its 610 x 320 client.
class PreviewHook : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, because a window class is registered once per process while SetUp runs for each
        // test.
        static const ATOM dialogClass = test::registerTestClass(u"PreviewHookDialog", standInDialogProc);
        static const ATOM childClass = test::registerTestClass(u"PreviewHookChild", DefWindowProcW);
        (void)dialogClass;
        (void)childClass;
        dialog =
            CreateWindowExW(0, u"PreviewHookDialog", u"", WS_POPUP | WS_VISIBLE, 50, 50, 610, 320, 0, 0, 0, nullptr);
        CreateWindowExW(0, u"PreviewHookChild", u"", WS_CHILD | WS_VISIBLE, 8, 40, 424, 232, dialog,
                        static_cast<HMENU>(lst1), 0, nullptr);
        hookDialog =
            CreateWindowExW(0, u"PreviewHookChild", u"", WS_CHILD | WS_VISIBLE, 0, 0, 610, 320, dialog, 0, 0, nullptr);
        // Leaves out the terminator that the string literal adds, so the file has exactly the 66
        // bytes its header gives.
        std::ofstream(folder.file("red.bmp"), std::ios::binary).write(bmp, sizeof bmp - 1);
        std::ofstream(folder.file("notes.txt")) << "text";
        selected.clear();
        // The hook procedure receives only a window, so the object reaches it through this global.
        // It must be set before WM_INITDIALOG, which takes it over and clears it.
        currentDialogHook = hook.get();
        fileDialogHookProc(hookDialog, WM_INITDIALOG, 0, 0);
    }
    void TearDown() override {
        // One test destroys the dialog itself, so the handle may already be dead here.
        if (IsWindow(dialog)) DestroyWindow(dialog);
    }
    void notify(UINT code) {
        // The header names the dialog as sender, but the message goes to the hook dialog, its
        // child, as the common dialogs do it.
        OFNOTIFYW notice{{dialog, 0, code}, nullptr, nullptr};
        SendMessageW(hookDialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    }
    static Rect placed(HostedWindow* window) { return window->bounds(); }
    String labelText() {
        Char text[64] = {};
        GetWindowTextW(hook->sizeLabel->handle(), text, 64);
        return text;
    }

    HWND dialog = 0;
    HWND hookDialog = 0;
    test::TempFolder folder;
    Ref<PreviewDialogHook> hook = makeRef<PreviewDialogHook>(0);
};

TEST_F(PreviewHook, ThePanelSitsRightOfTheFileList) {
    // Cleared by WM_INITDIALOG in SetUp, so that a dialog opened later cannot pick up this hook by
    // mistake.
    EXPECT_EQ(currentDialogHook, nullptr);
    EXPECT_EQ(hook->dialogWindow, hookDialog);
    notify(CDN_INITDONE);
    ASSERT_NE(hook->panel, nullptr);
    const Rect panel = placed(hook->panel);
    EXPECT_EQ(panel.left, 432);
    EXPECT_EQ(panel.top, 4);
    EXPECT_EQ(panel.right, 610);
    EXPECT_EQ(panel.bottom, 320);
    // Label and preview are placed relative to the panel, not to the dialog, hence the small
    // numbers.
    const Rect label = placed(hook->sizeLabel);
    EXPECT_EQ(label.left, 6);
    EXPECT_EQ(label.top, 6);
    EXPECT_EQ(label.right, 163);
    EXPECT_EQ(label.bottom, 29);
    const Rect preview = placed(hook->previewWindow);
    EXPECT_EQ(preview.left, 3);
    EXPECT_EQ(preview.top, 35);
    EXPECT_EQ(preview.right, 160);
    // The panel runs from 4 to 320 and is 316 high, so the preview ends at its lower edge.
    EXPECT_EQ(preview.bottom, 316);
    EXPECT_TRUE(IsWindowVisible(hook->previewWindow->handle()));

    // The panel and the preview follow the dialog's bottom.
    SetWindowPos(hookDialog, 0, 0, 0, 610, 400, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(placed(hook->panel).bottom, 400);
    EXPECT_EQ(placed(hook->previewWindow).bottom, 396);
}

TEST_F(PreviewHook, ASelectedPictureShowsItsSize) {
    notify(CDN_INITDONE);
    // Set before the notification, because the hook asks the dialog for the path while it handles
    // the selection change.
    selected = test::wide(folder.file("red.bmp"));
    notify(CDN_SELCHANGE);
    ASSERT_NE(hook->previewWindow->picture(), nullptr);
    EXPECT_EQ(labelText(), String(fileDialogTexts.sizePrefix) + u"3" + fileDialogTexts.sizeSeparator + u"1" +
                               fileDialogTexts.sizeSuffix);
    EXPECT_EQ(hook->lastPath, selected);
    // Something that is not a picture, a folder and nothing clear it.
    for (const String& other : {test::wide(folder.file("notes.txt")), test::wide(folder.path()), String()}) {
        // Selects the picture again in each round, so that there is a picture and a label text for
        // the next selection to clear.
        selected = test::wide(folder.file("red.bmp"));
        notify(CDN_SELCHANGE);
        selected = other;
        notify(CDN_SELCHANGE);
        EXPECT_EQ(hook->previewWindow->picture(), nullptr);
        EXPECT_EQ(labelText(), u"");
    }
}

TEST_F(PreviewHook, TheWindowsGoWithTheDialog) {
    notify(CDN_INITDONE);
    // Keeps the raw handle, since the hook's own reference is null once the dialog is gone.
    const HWND preview = hook->previewWindow->handle();
    DestroyWindow(dialog);
    EXPECT_EQ(hook->panel, nullptr);
    EXPECT_EQ(hook->previewWindow, nullptr);
    EXPECT_FALSE(IsWindow(preview));
}

TEST(PreviewDialogs, TheLegacyOpenDialogWithThePreviewPanel) {
    test::ScriptedDialogs dialogs(5);
    test::TempFolder folder;
    std::ofstream(folder.file("red.bmp"), std::ios::binary).write(bmp, sizeof bmp - 1);
    const String path = test::wide(folder.file("red.bmp"));
    ScriptedFileDialogAnswer answer;
    answer.answer = {FileDialogOutcome::confirmed, {path}, 0};
    // The selection takes place while the dialog is open, so the panel loads the picture before
    // the answer confirms it.
    answer.steps = {{ScriptedFileDialogStep::Kind::selection, path}};
    dialogs.backend->push(answer);
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    dialog->preview = true;
    EXPECT_TRUE(dialog->execute());
    EXPECT_EQ(dialog->fileName, path);
    // Nothing may stay behind in the global after execute, or the next dialog would meet a hook
    // that is not its own.
    EXPECT_EQ(currentDialogHook, nullptr);
}

} // namespace
} // namespace zt
