/*
 * Plays back queued answers in the order they were pushed, each run taking one while there are
 * any. A run records the request, reports the script's steps to the session, calls the script's
 * hook and then returns the answer.
 */
#include "host/shell/dialogs/scripted_file_dialog_backend.h"

#include <utility>

namespace host {

// Marks an answer whose filter index is the request's.
constexpr int32_t keepFilterIndex = -1;

void ScriptedFileDialogBackend::pushPaths(std::vector<std::u16string> paths) {
    ScriptedFileDialogAnswer scripted;
    scripted.answer = {FileDialogOutcome::confirmed, std::move(paths), keepFilterIndex};
    push(std::move(scripted));
}

void ScriptedFileDialogBackend::pushOutcome(FileDialogOutcome outcome) {
    ScriptedFileDialogAnswer scripted;
    scripted.answer.outcome = outcome;
    push(std::move(scripted));
}

FileDialogAnswer ScriptedFileDialogBackend::run(const FileDialogRequest& request, FileDialogSession& session) {
    requests_.push_back(request);
    if (answers_.empty()) return {};
    // Taken off the queue before the session is called, so a hook that raises or runs another
    // dialog has already used up this answer.
    ScriptedFileDialogAnswer scripted = std::move(answers_.front());
    answers_.pop_front();
    for (const ScriptedFileDialogStep& step : scripted.steps) {
        if (step.kind == ScriptedFileDialogStep::Kind::selection)
            session.selectionChanged(step.path);
        else
            session.folderChanged(step.path);
    }
    if (scripted.during) scripted.during(request, session);
    // pushPaths does not know the request, so its index is filled in here.
    if (scripted.answer.filterIndex == keepFilterIndex) scripted.answer.filterIndex = request.filterIndex;
    return scripted.answer;
}

} // namespace host
