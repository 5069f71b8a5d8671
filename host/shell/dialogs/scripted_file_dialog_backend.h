#pragma once
// The recording backend for tests: it keeps every request and answers from a table, after
// reporting the selection and folder changes a script lists, as a user clicking through the
// dialog would. Nothing is shown.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/shell/dialogs/file_dialog_backend.h"

namespace host {

struct ScriptedFileDialogStep {
    enum class Kind { selection, folder };
    Kind kind = Kind::selection;
    std::u16string path;
};

struct ScriptedFileDialogAnswer {
    FileDialogAnswer answer;
    std::vector<ScriptedFileDialogStep> steps;
    // Runs after the steps, while the dialog is still up (it may pump messages or raise).
    std::function<void(const FileDialogRequest&, FileDialogSession&)> during;
};

class ScriptedFileDialogBackend : public FileDialogBackend {
public:
    void push(ScriptedFileDialogAnswer answer) { answers_.push_back(std::move(answer)); }
    // A confirmed answer of these paths, keeping the request's filter index.
    void pushPaths(std::vector<std::u16string> paths);
    void pushOutcome(FileDialogOutcome outcome);
    const std::vector<FileDialogRequest>& requests() const { return requests_; }

    // Without an answer left the dialog fails.
    FileDialogAnswer run(const FileDialogRequest& request, FileDialogSession& session) override;

private:
    std::deque<ScriptedFileDialogAnswer> answers_;
    std::vector<FileDialogRequest> requests_;
};

} // namespace host
