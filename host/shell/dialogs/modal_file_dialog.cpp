/*
 * Wraps a backend's run in modal behaviour and then checks its answer. run disables the owner, the
 * backend calls pumpMessages while it waits, and a quit taken there is kept in quit_ and quitCode_
 * until the owner is enabled again. checkedAnswer changes confirmed answers only, completing and
 * testing their paths.
 */
#include "host/shell/dialogs/modal_file_dialog.h"

#include "host/kernel/file_system.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

// The folder part of a path, without its last separator ("/" for a name in the root).
std::u16string folderOf(const std::u16string& path) {
    // "/a/b.txt" gives "/a", "/b.txt" gives "/", and a bare name gives an empty folder.
    const std::size_t cut = path.find_last_of(u"/\\");
    if (cut == std::u16string::npos) return {};
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

bool exists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool hasExtension(const std::u16string& path) {
    const std::size_t dot = path.find_last_of(u'.');
    const std::size_t cut = path.find_last_of(u"/\\");
    // The dot must follow the last separator and have something after it: "/a.b/c" and "/a/c."
    // count as having no extension.
    return dot != std::u16string::npos && (cut == std::u16string::npos || dot > cut) && dot + 1 < path.size();
}

} // namespace

FileDialogAnswer checkedAnswer(const FileDialogRequest& request, FileDialogAnswer answer) {
    if (answer.outcome != FileDialogOutcome::confirmed) return answer;
    const bool open = request.kind == FileDialogKind::openOne || request.kind == FileDialogKind::openSeveral;
    if (answer.paths.empty()) answer.outcome = FileDialogOutcome::failed;
    // Callers give the extension with or without its dot.
    std::u16string extension = request.defaultExtension;
    if (!extension.empty() && extension.front() == u'.') extension.erase(0, 1);
    for (std::u16string& path : answer.paths) {
        // Changed in place and before the checks, so the caller gets the completed path: with
        // "txt", "/a/b" becomes "/a/b.txt".
        if (request.kind == FileDialogKind::save && !extension.empty() && !hasExtension(path)) path += u'.' + extension;
        const std::u16string folder = request.kind == FileDialogKind::folder ? path : folderOf(path);
        if ((open && request.fileMustExist && !exists(path)) || (request.pathMustExist && !exists(folder)))
            answer.outcome = FileDialogOutcome::failed;
    }
    // One path that fails refuses the whole answer, so no partial list gets out.
    if (answer.outcome == FileDialogOutcome::failed) answer.paths.clear();
    return answer;
}

FileDialogAnswer ModalFileDialog::run(const FileDialogRequest& request) {
    const HWND owner = request.owner;
    // An owner that was already disabled stays so afterwards; only what is disabled here is
    // enabled again.
    const bool disable = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (disable) EnableWindow(owner, FALSE);
    const std::shared_ptr<FileDialogBackend> backend = fileDialogBackend();
    FileDialogAnswer answer;
    try {
        answer = backend->run(request, *this);
    } catch (...) {
        if (disable) EnableWindow(owner, TRUE);
        throw;
    }
    if (disable) EnableWindow(owner, TRUE);
    // Posted only once the backend is done; whatever it answered is replaced by a cancel.
    if (quit_) {
        PostQuitMessage(quitCode_);
        answer = {FileDialogOutcome::cancelled, {}, request.filterIndex};
    }
    return checkedAnswer(request, std::move(answer));
}

bool ModalFileDialog::pumpMessages() {
    // After a quit the queue is left alone, so later messages stay for the loop outside.
    if (quit_) return false;
    MSG message{};
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit_ = true;
            quitCode_ = static_cast<int32_t>(message.wParam);
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

} // namespace host
