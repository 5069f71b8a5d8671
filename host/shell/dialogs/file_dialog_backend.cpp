/*
 * Holds the process's one dialog backend behind a mutex and parses Windows' filter lists. The
 * default backend is created on first use, so installing another beforehand avoids it.
 */
#include "host/shell/dialogs/file_dialog_backend.h"

#include <mutex>
#include <utility>

#include "host/shell/dialogs/tool_file_dialog_backend.h"

namespace host {

namespace {

struct BackendSlot {
    std::mutex lock;
    std::shared_ptr<FileDialogBackend> backend;
};

BackendSlot& slot() {
    // Allocated and not freed, so it stays usable during static destruction.
    static BackendSlot* s = new BackendSlot;
    return *s;
}

} // namespace

std::shared_ptr<FileDialogBackend> setFileDialogBackend(std::shared_ptr<FileDialogBackend> backend) {
    BackendSlot& s = slot();
    std::lock_guard guard(s.lock);
    return std::exchange(s.backend, std::move(backend));
}

std::shared_ptr<FileDialogBackend> fileDialogBackend() {
    BackendSlot& s = slot();
    std::lock_guard guard(s.lock);
    // Setting null therefore brings the default back at the next request.
    if (!s.backend) s.backend = std::make_shared<ToolFileDialogBackend>();
    return s.backend;
}

std::vector<FileDialogFilter> filtersFromList(const char16_t* list) {
    std::vector<FileDialogFilter> filters;
    if (!list) return filters;
    while (*list) {
        FileDialogFilter filter;
        filter.description = list;
        // For "PNG\0*.png\0\0" this skips 4 units to the pattern, the next step skips 6, and the
        // loop meets the final zero.
        list += filter.description.size() + 1;
        if (*list) {
            filter.patterns = list;
            list += filter.patterns.size() + 1;
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

} // namespace host
