/*
 * Fills the class table, the shell32 entry and the window classes under one once-flag, so threads
 * racing to be first all return with everything registered.
 */
#include "host/shell/dialogs/dialog_registration.h"

#include <mutex>

#include "host/shell/dialogs/common_dialogs.h"
#include "host/shell/dialogs/file_dialog_objects.h"
#include "host/shell/shell_items.h"
#include "host/winsys/libraries.h"

namespace host {

void registerShellDialogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        addBuiltInClass(CLSID_FileOpenDialog, createFileOpenDialog);
        addBuiltInClass(CLSID_FileSaveDialog, createFileSaveDialog);
        // Stored as a generic procedure pointer; callers must cast it back to its real signature.
        addBuiltInProcedure(u"shell32", "SHCreateItemFromParsingName",
                            reinterpret_cast<FARPROC>(&SHCreateItemFromParsingName));
        registerDialogWindowClasses();
    });
}

} // namespace host
