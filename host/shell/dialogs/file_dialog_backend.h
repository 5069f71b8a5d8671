#pragma once
// What shows the file dialogs here: a backend answers a request (open one or several files, save
// one, pick a folder) with the chosen paths, a cancel or a failure. The system's dialog calls
// (common_dialogs.h, folder_browser.h, file_dialog_objects.h) build the request and run the
// backend modally (modal_file_dialog.h). The default backend runs a desktop dialog tool
// (tool_file_dialog_backend.h); tests install a scripted one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/winsys/types.h"

namespace host {

enum class FileDialogKind { openOne, openSeveral, save, folder };

struct FileDialogFilter {
    std::u16string description;
    // Windows' form: patterns separated by ';' ("*.png;*.jpg"); empty for a type without one.
    std::u16string patterns;
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::openOne;
    HWND owner = 0;
    std::u16string title;
    // Absolute paths, or empty.
    std::u16string initialFolder;
    std::u16string fileName;
    std::vector<FileDialogFilter> filters;
    // 1-based; 0 for the first.
    int32_t filterIndex = 0;
    // Without its dot.
    std::u16string defaultExtension;
    bool overwritePrompt = false;
    bool fileMustExist = false;
    bool pathMustExist = false;
};

enum class FileDialogOutcome { confirmed, cancelled, failed };

struct FileDialogAnswer {
    FileDialogOutcome outcome = FileDialogOutcome::failed;
    // Absolute paths, at least one when confirmed.
    std::vector<std::u16string> paths;
    int32_t filterIndex = 0;
};

// What a backend tells the dialog that runs it, and asks of it, while the user chooses.
class FileDialogSession {
public:
    // Runs the owner's thread's waiting messages (posted calls, timers, painting); false once a
    // quit message came, which ends the dialog as a cancel.
    virtual bool pumpMessages() = 0;
    virtual void selectionChanged(const std::u16string& path) = 0;
    virtual void folderChanged(const std::u16string& folder) = 0;

protected:
    ~FileDialogSession() = default;
};

class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    // Blocks until the user answered, pumping the session's messages meanwhile.
    virtual FileDialogAnswer run(const FileDialogRequest& request, FileDialogSession& session) = 0;
};

// The backend in use: the dialog tool's unless one was set. Returns the previous one.
std::shared_ptr<FileDialogBackend> setFileDialogBackend(std::shared_ptr<FileDialogBackend> backend);
std::shared_ptr<FileDialogBackend> fileDialogBackend();

// Windows' filter list: description and pattern texts, each ended by a zero, the list by a
// second zero; a description without its pattern is a type without one. Null gives none.
std::vector<FileDialogFilter> filtersFromList(const char16_t* list);

} // namespace host
