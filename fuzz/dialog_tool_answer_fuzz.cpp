// What a dialog tool printed: any output is either one path a line, every path absolute and
// without a newline (one of them unless several files were asked for), or no answer at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/shell/dialogs/tool_file_dialog_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    // The first byte picks the kind and the exit status, the rest is the output.
    host::FileDialogRequest request;
    request.kind = static_cast<host::FileDialogKind>(data[0] & 3);
    const int status = (data[0] >> 2) & 3;
    const std::string output(reinterpret_cast<const char*>(data + 1), size - 1);
    const host::FileDialogAnswer answer = host::toolAnswer(request, status, output);
    if (answer.outcome != host::FileDialogOutcome::confirmed) {
        if (!answer.paths.empty()) std::abort();
        return 0;
    }
    if (status != 0 || answer.paths.empty()) std::abort();
    if (answer.paths.size() > 1 && request.kind != host::FileDialogKind::openSeveral) std::abort();
    for (const std::u16string& path : answer.paths)
        if (path.empty() || path.front() != u'/' || path.find(u'\n') != std::u16string::npos) std::abort();
    return 0;
}
