/*
 * Drives the COM open and save dialog objects through their interfaces while a scripted backend
 * stands in for the real dialog. A test sets state on an object, queues an answer, calls Show, and
 * then checks two ends: the request the backend recorded and the results the object hands back.
 * The fixture initialises COM around each test; references obtained in a test are released there,
 * before TearDown.
 */
#include "host/shell/dialogs/file_dialog_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shell/com.h"
#include "tests/host/shell/dialogs/dialog_test_support.h"

namespace host {
namespace {

using test::ScriptedBackendScope;

class ComFileDialogs : public ::testing::Test {
protected:
    // CoInitializeEx gives S_FALSE on a thread that is already initialised, so asking for S_OK
    // also proves that the previous test balanced its call.
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }

    template <typename I> I* make(REFCLSID classId, REFIID iid) {
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, iid, &object), S_OK);
        return static_cast<I*>(object);
    }

    // Copies the text before freeing it, because GetDisplayName hands over a buffer from the COM
    // task allocator. A null text reads as an empty name.
    static std::u16string name(IShellItem* item, uint32_t kind) {
        char16_t* text = nullptr;
        EXPECT_EQ(item->GetDisplayName(kind, &text), S_OK);
        std::u16string out = text ? text : u"";
        CoTaskMemFree(text);
        return out;
    }

    ScriptedBackendScope scope;
    test::TestWindow owner;
};

TEST_F(ComFileDialogs, OpenCarriesItsStateAndAnswersWithItems) {
    auto* dialog = make<IFileOpenDialog>(CLSID_FileOpenDialog, IID_IFileOpenDialog);
    ASSERT_NE(dialog, nullptr);
    const COMDLG_FILTERSPEC types[] = {{u"Pictures", u"*.png"}, {u"All", nullptr}};
    EXPECT_EQ(dialog->SetFileTypes(2, types), S_OK);
    EXPECT_EQ(dialog->SetFileTypeIndex(2), S_OK);
    EXPECT_EQ(dialog->SetOptions(FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR), S_OK);
    uint32_t options = 0;
    EXPECT_EQ(dialog->GetOptions(&options), S_OK);
    EXPECT_EQ(options, FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR);
    IShellItem* folder = nullptr;
    ASSERT_EQ(SHCreateItemFromParsingName(u"/", nullptr, IID_IShellItem, reinterpret_cast<void**>(&folder)), S_OK);
    EXPECT_EQ(dialog->SetFolder(folder), S_OK);
    // The test's reference goes before Show, so the dialog has to keep the folder, or what it
    // needs of it, by itself.
    folder->Release();
    EXPECT_EQ(dialog->SetFileName(u"a.png"), S_OK);
    EXPECT_EQ(dialog->SetTitle(u"Open"), S_OK);

    ScriptedFileDialogAnswer answer;
    // Both exist, as the must-exist option asks.
    answer.answer = {FileDialogOutcome::confirmed, {u"/", u"/tmp"}, 1};
    // Runs while the dialog is up, when the owner must be disabled; after Show it must be enabled
    // again.
    answer.during = [&](const FileDialogRequest&, FileDialogSession&) { EXPECT_FALSE(IsWindowEnabled(owner.handle)); };
    scope.backend->push(answer);
    EXPECT_EQ(dialog->Show(owner.handle), S_OK);
    EXPECT_TRUE(IsWindowEnabled(owner.handle));

    const FileDialogRequest& request = scope.backend->requests().at(0);
    EXPECT_EQ(request.kind, FileDialogKind::openSeveral);
    EXPECT_EQ(request.owner, owner.handle);
    EXPECT_EQ(request.initialFolder, u"/");
    EXPECT_EQ(request.fileName, u"a.png");
    EXPECT_EQ(request.title, u"Open");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[1].patterns, u"");
    EXPECT_EQ(request.filterIndex, 2);
    EXPECT_TRUE(request.fileMustExist);

    uint32_t index = 0;
    EXPECT_EQ(dialog->GetFileTypeIndex(&index), S_OK);
    // The index now comes from the answer, which chose 1, and no longer from the 2 set before
    // Show.
    EXPECT_EQ(index, 1u);
    IShellItem* single = nullptr;
    // With several files allowed and two chosen there is no single result, so GetResult refuses
    // and GetResults must be used.
    EXPECT_EQ(dialog->GetResult(&single), E_UNEXPECTED);
    IShellItemArray* items = nullptr;
    ASSERT_EQ(dialog->GetResults(&items), S_OK);
    uint32_t count = 0;
    EXPECT_EQ(items->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2u);
    IEnumShellItems* all = nullptr;
    ASSERT_EQ(items->EnumItems(&all), S_OK);
    IShellItem* got[3] = {};
    uint32_t fetched = 0;
    // Three are asked for and two exist: S_FALSE reports the shortfall, and fetched says how many
    // slots hold a reference to release.
    EXPECT_EQ(all->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(name(got[0], SIGDN_FILESYSPATH), u"/");
    EXPECT_EQ(name(got[1], SIGDN_FILESYSPATH), u"/tmp");
    EXPECT_EQ(name(got[1], SIGDN_NORMALDISPLAY), u"tmp");
    got[0]->Release();
    got[1]->Release();
    all->Release();
    items->Release();
    dialog->Release();
}

TEST_F(ComFileDialogs, SaveAndFolderKindsAndTheirAnswers) {
    auto* save = make<IFileDialog>(CLSID_FileSaveDialog, IID_IFileDialog);
    ASSERT_NE(save, nullptr);
    void* open = nullptr;
    EXPECT_EQ(save->QueryInterface(IID_IFileOpenDialog, &open), E_NOINTERFACE);
    save->SetOptions(FOS_OVERWRITEPROMPT);
    save->SetDefaultExtension(u"txt");
    scope.backend->pushPaths({u"/tmp/new"});
    EXPECT_EQ(save->Show(0), S_OK);
    EXPECT_EQ(scope.backend->requests().at(0).kind, FileDialogKind::save);
    EXPECT_TRUE(scope.backend->requests().at(0).overwritePrompt);
    IShellItem* item = nullptr;
    ASSERT_EQ(save->GetResult(&item), S_OK);
    // The chosen path has no extension, so the default one is added: /tmp/new becomes
    // /tmp/new.txt.
    EXPECT_EQ(name(item, SIGDN_FILESYSPATH), u"/tmp/new.txt");
    item->Release();
    scope.backend->pushOutcome(FileDialogOutcome::cancelled);
    EXPECT_EQ(save->Show(0), HRESULT_CANCELLED);
    scope.backend->pushOutcome(FileDialogOutcome::failed);
    EXPECT_EQ(save->Show(0), E_FAIL);
    save->Release();

    auto* folder = make<IFileDialog>(CLSID_FileOpenDialog, IID_IFileDialog);
    folder->SetOptions(FOS_PICKFOLDERS);
    IShellItem* none = nullptr;
    EXPECT_EQ(folder->GetResult(&none), E_UNEXPECTED);
    scope.backend->pushPaths({u"/tmp"});
    EXPECT_EQ(folder->Show(0), S_OK);
    // Requests 0 to 2 came from the three Show calls on the save object.
    EXPECT_EQ(scope.backend->requests().at(3).kind, FileDialogKind::folder);
    folder->Release();
}

} // namespace
} // namespace host
