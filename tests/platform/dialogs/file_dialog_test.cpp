/*
 * Runs the open, save and folder requests and the dialogs beneath them against a scripted backend.
 * A dialog test queues one answer per execute, and the answers are used up in the order they were
 * pushed. The checks then go two ways: what the dialog asked the backend for, and what came back
 * into the request or dialog object. The parameterised tests run once per path and use com() where
 * the two paths are expected to differ; the plain tests at the end fix one version or call the
 * flag translation directly.
 */
#include "platform/dialogs/file_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "host/kernel/file_system.h"
#include "host/winsys/libraries.h"
#include "platform/dialogs/file_requests.h"
#include "platform/platform_texts.h"
#include "tests/platform/dialogs/dialog_fixture.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

using namespace host;
using test::wide;

// Copies the keys out in index order, so that one comparison checks both the content and the order
// of a result list.
std::vector<String> keys(KeyedList* list) {
    std::vector<String> out;
    for (int32_t i = 0; i < list->count(); ++i) out.push_back(list->keyAt(i));
    return out;
}

String currentDirectory() {
    Char buffer[1024] = {};
    GetCurrentDirectoryW(1024, buffer);
    return buffer;
}

// Every request kind on both paths: 10 takes the COM dialogs, 5 the legacy ones.
class FileRequests : public ::testing::TestWithParam<uint32_t> {
protected:
    // Same limit as in the suite's name generator below: 10 gives true, 5 gives false.
    bool com() const { return GetParam() >= 6; }

    test::ScriptedDialogs dialogs{GetParam()};
    test::TempFolder folder;
    String base = wide(folder.path());
};

INSTANTIATE_TEST_SUITE_P(Paths, FileRequests, ::testing::Values(10u, 5u),
                         [](const ::testing::TestParamInfo<uint32_t>& path) {
                             return path.param >= 6 ? "Com" : "Legacy";
                         });

TEST_P(FileRequests, OpenOneFile) {
    Ref<OpenFileRequest> request = Ref<OpenFileRequest>::adopt(openFileRequestFactory(nullptr));
    request->fileName = u"start.png";
    request->initialFolder = base;
    // Descriptions and patterns alternate between the bars, so these four parts make two filters.
    // The semicolon stays inside a pattern part and does not split it.
    request->filters = u"Pictures|*.png;*.jpg|All|*.*";
    request->filterIndex = 2;
    ScriptedFileDialogAnswer answer;
    // The third value is the filter index the backend reports back; it differs from the 2 sent in,
    // which the request seen by the backend must still show.
    answer.answer = {FileDialogOutcome::confirmed, {u"/tmp"}, 1};
    dialogs.backend->push(answer);
    ASSERT_TRUE(request->execute(nullptr));
    EXPECT_EQ(keys(request->results), std::vector<String>{u"/tmp"});
    const FileDialogRequest& shown = dialogs.request();
    EXPECT_EQ(shown.kind, FileDialogKind::openOne);
    EXPECT_EQ(shown.initialFolder, base);
    EXPECT_EQ(shown.fileName, u"start.png");
    EXPECT_EQ(shown.filterIndex, 2);
    ASSERT_EQ(shown.filters.size(), 2u);
    EXPECT_EQ(shown.filters[0].description, u"Pictures");
    EXPECT_EQ(shown.filters[0].patterns, u"*.png;*.jpg");
    EXPECT_TRUE(shown.fileMustExist);
}

TEST_P(FileRequests, OpenSeveralFilesOfOneFolder) {
    Ref<OpenFileRequest> request = Ref<OpenFileRequest>::adopt(openFileRequestFactory(nullptr));
    // With this flag set the request must reach the backend as openSeveral instead of openOne.
    request->flags = 1;
    // The blank in the second name would show up a result list that is split at blanks: it would
    // give three keys instead of two.
    const std::vector<String> chosen{base + u"/a.png", base + u"/b c.png"};
    // The stream is a temporary, so the file is written and closed at the end of the statement,
    // before the dialog runs.
    std::ofstream(folder.file("a.png")).put('x');
    std::ofstream(folder.file("b c.png")).put('x');
    dialogs.backend->pushPaths({chosen[0], chosen[1]});
    ASSERT_TRUE(request->execute(nullptr));
    EXPECT_EQ(dialogs.request().kind, FileDialogKind::openSeveral);
    EXPECT_EQ(keys(request->results), chosen);
}

TEST_P(FileRequests, SaveAFile) {
    Ref<SaveFileRequest> request = Ref<SaveFileRequest>::adopt(saveFileRequestFactory(nullptr));
    request->fileName = base + u"/old.txt";
    request->defaultExtension = u"txt";
    request->flags = 1;
    request->filters = u"Text|*.txt";
    // The answer carries no extension, so the .txt expected below has to come from
    // defaultExtension on either path.
    dialogs.backend->pushPaths({base + u"/new"});
    ASSERT_TRUE(request->execute(nullptr));
    EXPECT_EQ(request->fileName, base + u"/new.txt");
    const FileDialogRequest& shown = dialogs.request();
    EXPECT_EQ(shown.kind, FileDialogKind::save);
    EXPECT_TRUE(shown.overwritePrompt);
    // The COM path splits the full name and passes only its last part, while the legacy path hands
    // the whole name over as it stands.
    EXPECT_EQ(shown.fileName, com() ? u"old.txt" : base + u"/old.txt");
    // The COM path starts in the name's folder.
    if (com()) {
        EXPECT_EQ(shown.initialFolder, base);
    }
}

TEST_P(FileRequests, ChooseAFolder) {
    Ref<FolderRequest> request = Ref<FolderRequest>::adopt(folderRequestFactory(nullptr));
    request->folder = base;
    dialogs.backend->pushPaths({u"/tmp"});
    ASSERT_TRUE(request->execute(nullptr));
    EXPECT_EQ(request->folder, u"/tmp");
    EXPECT_EQ(dialogs.request().kind, FileDialogKind::folder);
    EXPECT_EQ(dialogs.request().initialFolder, base);
}

// Fills each request with a value beforehand, since an empty one could not show that a cancelled
// or failed dialog left it alone.
TEST_P(FileRequests, CancelAndFailureLeaveTheRequests) {
    Ref<OpenFileRequest> open = Ref<OpenFileRequest>::adopt(openFileRequestFactory(nullptr));
    open->results->addKey(u"/kept");
    Ref<SaveFileRequest> save = Ref<SaveFileRequest>::adopt(saveFileRequestFactory(nullptr));
    save->fileName = u"/kept.txt";
    Ref<FolderRequest> folderRequest = Ref<FolderRequest>::adopt(folderRequestFactory(nullptr));
    folderRequest->folder = u"/kept";
    for (FileDialogOutcome outcome : {FileDialogOutcome::cancelled, FileDialogOutcome::failed}) {
        // One outcome for each of the three execute calls below; each round uses up its own three,
        // so nothing is left over for the next.
        for (int i = 0; i < 3; ++i) dialogs.backend->pushOutcome(outcome);
        EXPECT_FALSE(open->execute(nullptr));
        EXPECT_FALSE(save->execute(nullptr));
        EXPECT_FALSE(folderRequest->execute(nullptr));
        EXPECT_EQ(keys(open->results), std::vector<String>{u"/kept"});
        EXPECT_EQ(save->fileName, u"/kept.txt");
        EXPECT_EQ(folderRequest->folder, u"/kept");
    }
}

TEST_P(FileRequests, TheCurrentDirectoryComesBackAlsoWhenTheBackendRaises) {
    test::TempFolder other;
    // The current directory belongs to the whole process, so it is noted here and set back at the
    // end for the tests that follow.
    const String saved = currentDirectory();
    ASSERT_TRUE(SetCurrentDirectoryW(base.c_str()));
    ScriptedFileDialogAnswer moving;
    moving.answer = {FileDialogOutcome::confirmed, {u"/tmp"}, 0};
    // Moves the process elsewhere while the dialog is open, as a user browsing through folders can
    // do. The dialog has to undo this before execute returns.
    moving.during = [&](const FileDialogRequest&, FileDialogSession&) {
        SetCurrentDirectoryW(wide(other.path()).c_str());
    };
    dialogs.backend->push(moving);
    // Copies the first answer and replaces only its callback: it moves the directory as before,
    // then throws, so the directory must be restored while the exception unwinds as well.
    ScriptedFileDialogAnswer raising = moving;
    raising.during = [&](const FileDialogRequest&, FileDialogSession&) {
        SetCurrentDirectoryW(wide(other.path()).c_str());
        throw std::runtime_error("backend");
    };
    dialogs.backend->push(raising);
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    EXPECT_TRUE(dialog->execute());
    EXPECT_EQ(currentDirectory(), base);
    EXPECT_THROW(dialog->execute(), std::runtime_error);
    EXPECT_EQ(currentDirectory(), base);
    SetCurrentDirectoryW(saved.c_str());
}

TEST_P(FileRequests, TheOwnerIsDisabledDuringTheDialog) {
    const HWND owner = test::makeOwnerWindow();
    ScriptedFileDialogAnswer answer;
    answer.answer.outcome = FileDialogOutcome::cancelled;
    bool disabled = false;
    // The enabled state has to be read from inside the dialog, because by the time execute returns
    // the owner is enabled again.
    answer.during = [&](const FileDialogRequest& shown, FileDialogSession&) {
        EXPECT_EQ(shown.owner, owner);
        disabled = !IsWindowEnabled(owner);
    };
    dialogs.backend->push(answer);
    Ref<SaveFileDialog> dialog = makeRef<SaveFileDialog>(owner);
    EXPECT_FALSE(dialog->execute());
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST_P(FileRequests, TheFilterIndexAndTheFirstResultComeBack) {
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    dialog->filters = u"A|*.a|B|*.b|C|*.c";
    // Filters count from one, so 3 names the third pair, C. The backend must see 3, and its answer
    // of 2 must then replace it in the dialog.
    dialog->filterIndex = 3;
    dialog->fileName = u"start.a";
    dialogs.backend->push({{FileDialogOutcome::confirmed, {u"/tmp"}, 2}, {}, nullptr});
    ASSERT_TRUE(dialog->execute());
    EXPECT_EQ(dialogs.request().filterIndex, 3);
    EXPECT_EQ(dialog->filterIndex, 2);
    EXPECT_EQ(dialog->fileName, u"/tmp");
    EXPECT_EQ(keys(dialog->results), std::vector<String>{u"/tmp"});
}

TEST_P(FileRequests, AFilterTextWithAnOddNumberOfParts) {
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    // Three parts make one full pair and a description without patterns. The last one is kept as a
    // filter with an empty pattern text, not dropped.
    dialog->filters = u"Pictures|*.png|All";
    dialogs.backend->pushOutcome(FileDialogOutcome::cancelled);
    dialog->execute();
    const std::vector<FileDialogFilter>& filters = dialogs.request().filters;
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1].description, u"All");
    EXPECT_EQ(filters[1].patterns, u"");
}

// A missing start folder must not stop the dialog: execute succeeds on both paths, and they differ
// only in what the backend is told.
TEST_P(FileRequests, AnInitialFolderThatDoesNotExist) {
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    dialog->initialFolder = base + u"/missing";
    dialogs.backend->pushPaths({u"/tmp"});
    EXPECT_TRUE(dialog->execute());
    // The COM path cannot make an item of it and goes on without; the legacy path passes it.
    EXPECT_EQ(dialogs.request().initialFolder, com() ? String() : base + u"/missing");
    EXPECT_EQ(dialog->fileName, u"/tmp");
}

TEST_P(FileRequests, ALongInitialNameIsCutToTheBuffer) {
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    // The legacy path copies the name into a buffer of 260 characters, terminator included, so 259
    // of the 300 remain. The COM path has no such buffer and passes all 300.
    dialog->fileName = String(300, u'n');
    dialogs.backend->pushOutcome(FileDialogOutcome::cancelled);
    dialog->execute();
    EXPECT_EQ(dialogs.request().fileName.size(), com() ? 300u : 259u);
    // Choosing several files needs a larger buffer for the results, so now the full 300 characters
    // fit on the legacy path too.
    dialog->options |= fileDialogSeveralFiles;
    dialogs.backend->pushOutcome(FileDialogOutcome::cancelled);
    dialog->execute();
    EXPECT_EQ(dialogs.request(1).fileName.size(), 300u);
}

TEST(FileDialogs, WithoutTheShellItemCallTheComPathSkipsTheFolder) {
    test::ScriptedDialogs dialogs(10);
    // Hides the one entry point that turns a path into a shell item. The dialog must still open,
    // only without a start folder.
    setProcedureHidden(fileDialogTexts.shellLibrary, fileDialogTexts.createItemEntry, true);
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    dialog->initialFolder = u"/tmp";
    dialogs.backend->pushPaths({u"/tmp"});
    EXPECT_TRUE(dialog->execute());
    EXPECT_EQ(dialogs.request().initialFolder, u"");
    // The same dialog object finds the call again on its next run, so a failed lookup must not be
    // remembered.
    setProcedureHidden(fileDialogTexts.shellLibrary, fileDialogTexts.createItemEntry, false);
    dialogs.backend->pushPaths({u"/tmp"});
    EXPECT_TRUE(dialog->execute());
    EXPECT_EQ(dialogs.request(1).initialFolder, u"/tmp");
    // Without the whole library as well.
    setLibraryHidden(fileDialogTexts.shellLibrary, true);
    dialogs.backend->pushPaths({u"/tmp"});
    EXPECT_TRUE(dialog->execute());
    // Lifts the hiding of the library, which would otherwise still apply to tests that run later
    // in this process.
    showAllLibraries();
}

TEST(FileDialogs, FolderModeOnTheComPathPicksFolders) {
    test::ScriptedDialogs dialogs(10);
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    // On this path a folder is picked by the ordinary open dialog in another mode, so the result
    // arrives in fileName and results just as a file would.
    dialog->folderMode = true;
    dialogs.backend->pushPaths({u"/tmp"});
    EXPECT_TRUE(dialog->execute());
    EXPECT_EQ(dialogs.request().kind, FileDialogKind::folder);
    EXPECT_EQ(dialog->fileName, u"/tmp");
    EXPECT_EQ(dialog->results->count(), 1);
}

TEST(FileDialogs, TheLegacyFolderBrowserPreselectsOnlyAnExistingFolder) {
    test::ScriptedDialogs dialogs(5);
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(0);
    dialog->folderMode = true;
    dialog->initialFolder = u"/tmp/no such folder";
    dialogs.backend->pushOutcome(FileDialogOutcome::cancelled);
    EXPECT_FALSE(dialog->execute());
    // Only says that the missing folder is not passed on; what is passed in its place is left
    // open.
    EXPECT_NE(dialogs.request().initialFolder, u"/tmp/no such folder");
    dialog->initialFolder = u"/tmp";
    dialogs.backend->pushOutcome(FileDialogOutcome::cancelled);
    dialog->execute();
    EXPECT_EQ(dialogs.request(1).initialFolder, u"/tmp");
    // The folder text is expected as the title as well as the preselection.
    EXPECT_EQ(dialogs.request(1).title, u"/tmp");
}

TEST(FileDialogs, OptionBitsTranslateOnEitherSide) {
    // The constructor's default: the read-only box hidden, a resizable dialog.
    EXPECT_EQ(legacyDialogFlags(0x40004), 0x4u | 0x800000u);
    EXPECT_EQ(comDialogOptions(0x40004), 0x40u);
    // Here both sides agree: the several-files option becomes 0x200, and 0x2 keeps its value.
    EXPECT_EQ(legacyDialogFlags(fileDialogSeveralFiles | 0x2), 0x200u | 0x2u);
    EXPECT_EQ(comDialogOptions(fileDialogSeveralFiles | 0x2), 0x200u | 0x2u);
    // Bits above the table mean nothing.
    EXPECT_EQ(legacyDialogFlags(1u << 21), 0u);
}

} // namespace
} // namespace zt
