#pragma once
// A file dialog shown modally, as the system shows its dialogs: while the backend runs, the
// owner is disabled and the thread's messages keep being handled (posted calls, timers,
// painting); the owner is enabled again afterwards, also when the backend raises. A quit message
// ends the dialog as a cancel and is posted again for the loop outside.
#include "host/shell/dialogs/file_dialog_backend.h"

namespace host {

class ModalFileDialog : public FileDialogSession {
public:
    // A confirmed answer is checked against the request: a save without an extension takes the
    // default one, and a file or folder that must exist and does not fails the dialog (a file's
    // folder, or the chosen folder itself).
    FileDialogAnswer run(const FileDialogRequest& request);

    bool pumpMessages() override;
    void selectionChanged(const std::u16string&) override {}
    void folderChanged(const std::u16string&) override {}

protected:
    ~ModalFileDialog() = default;

private:
    bool quit_ = false;
    int32_t quitCode_ = 0;
};

// The answer as the request allows it (ModalFileDialog::run's checks).
FileDialogAnswer checkedAnswer(const FileDialogRequest& request, FileDialogAnswer answer);

} // namespace host
