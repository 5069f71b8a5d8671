/*
 * Carries out the file and folder requests of the user interface with the native dialogs. Each
 * execute builds a fresh dialog object, copies the request's fields into it, shows it and copies
 * the outcome back after a confirmation; otherwise the request keeps its values. Callers get their
 * requests through the three factory hooks, which are null until startFileDialogModule and again
 * after stopFileDialogModule.
 */
#include "platform/dialogs/file_requests.h"

#include <utility>

#include "foundation/core/ref.h"
#include "host/shell/dialogs/dialog_registration.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/windows/native_window.h"
#include "platform/windows/window_backend.h"

namespace zt {

using namespace host;

OpenFileRequestFactory openFileRequestFactory = nullptr;
FolderRequestFactory folderRequestFactory = nullptr;
SaveFileRequestFactory saveFileRequestFactory = nullptr;

namespace {

// A bit of the requests' own flags; the constants below are bits of FileDialog::options, a
// separate numbering.
constexpr uint32_t requestFlagFirst = 1u << 0;
constexpr uint32_t optionOverwritePrompt = 1u << 1;
constexpr uint32_t optionFilesMustExist = 1u << 3;
constexpr uint32_t optionSizing = 1u << 18;

OpenFileRequest* makeOpenFileRequest(NativeWindow* owner) {
    return new OpenFileRequest(owner, owner);
}
FolderRequest* makeFolderRequest(NativeWindow* owner) {
    return new FolderRequest(owner, owner);
}
SaveFileRequest* makeSaveFileRequest(NativeWindow* owner) {
    return new SaveFileRequest(owner, owner);
}

} // namespace

HWND dialogOwnerWindow(NativeWindow* owner, Control*) {
    // An owner whose backend does not exist yet gives 0 as well.
    if (owner && owner->backend()) return owner->backend()->windowHandle();
    return 0;
}

OpenFileRequest::OpenFileRequest(NativeWindow* ownerWindow, NativeWindow* secondOwnerWindow)
    : FileRequest(ownerWindow, secondOwnerWindow)
    , results(new KeyedList) {}

void OpenFileRequest::teardown() {
    RefCountedObject::free(std::exchange(results, nullptr));
    FileRequest::teardown();
}

bool OpenFileRequest::execute(Control* parent) {
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(dialogOwnerWindow(owner, parent));
    // Replaces the dialog's default options: bits 18 and 3 give 0x40008, and bit 6 is added for
    // several files.
    dialog->options = optionSizing | optionFilesMustExist;
    if (flags & requestFlagFirst) dialog->options |= fileDialogSeveralFiles;
    dialog->fileName = fileName;
    dialog->initialFolder = initialFolder;
    dialog->filters = filters;
    dialog->filterIndex = filterIndex;
    if (!dialog->execute()) return false;
    // The chosen list moves to the request and the old one is freed. The dialog gets an empty list
    // in exchange, so that its teardown does not free the one handed over.
    RefCountedObject::free(std::exchange(results, std::exchange(dialog->results, new KeyedList)));
    return true;
}

bool SaveFileRequest::execute(Control* parent) {
    Ref<SaveFileDialog> dialog = makeRef<SaveFileDialog>(dialogOwnerWindow(owner, parent));
    // Of the flags, bit 0 alone is read; without it the dialog runs with no options.
    dialog->options = flags & requestFlagFirst ? optionOverwritePrompt : 0;
    dialog->fileName = fileName;
    dialog->initialFolder = initialFolder;
    dialog->filters = filters;
    dialog->filterIndex = filterIndex;
    dialog->defaultExtension = defaultExtension;
    if (!dialog->execute()) return false;
    fileName = dialog->fileName;
    return true;
}

bool FolderRequest::execute(Control* parent) {
    Ref<OpenFileDialog> dialog = makeRef<OpenFileDialog>(dialogOwnerWindow(owner, parent));
    dialog->options = 0;
    // Makes the open dialog choose folders: an extra COM option from Windows 6 on, the shell's
    // folder browser before. Both leave the path in fileName.
    dialog->folderMode = true;
    dialog->initialFolder = folder;
    if (!dialog->execute()) return false;
    folder = dialog->fileName;
    return true;
}

void startFileDialogModule() {
    registerShellDialogs();
    openFileRequestFactory = makeOpenFileRequest;
    folderRequestFactory = makeFolderRequest;
    saveFileRequestFactory = makeSaveFileRequest;
}

void stopFileDialogModule() {
    openFileRequestFactory = nullptr;
    folderRequestFactory = nullptr;
    saveFileRequestFactory = nullptr;
}

} // namespace zt
