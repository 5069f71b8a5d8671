#pragma once
// The native file dialogs: one object per dialog shown. On Windows 6 and later the COM file
// dialogs (shell items), before that the legacy common dialogs with a hook (and optionally the
// picture preview panel) or the shell's folder browser. The current directory is saved before
// the dialog and restored afterwards on every path. Main thread only.
#include <cstdint>

#include "foundation/containers/keyed_list.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "host/winsys/types.h"

namespace zt {

// Bit numbers of FileDialog::options (the tables of platform_texts.h).
constexpr uint32_t fileDialogSeveralFiles = 1u << 6;

class FileDialog : public RefCountedObject {
public:
    // Owner 0: the application's hidden window.
    explicit FileDialog(host::HWND owner);

    host::HWND ownerWindow = 0;
    uint32_t options = 0x40004;
    String initialFolder;
    // In: the name to start with; out: the first result.
    String fileName;
    String defaultExtension;
    int32_t filterIndex = 0;
    // Description and pattern parts separated by '|'.
    String filters;
    // The chosen paths; owned.
    KeyedList* results = nullptr;
    bool preview = false;
    bool folderMode = false;

    // True when the user confirmed; the results and the file name are set then.
    virtual bool execute() = 0;

protected:
    bool show(bool save);
    void teardown() override;

private:
    bool showCom(bool save);
    bool showLegacy(bool save);
    bool showFolderBrowser();
    void takeResults(KeyedList* list);
};

class OpenFileDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    bool execute() override { return show(false); }
};

class SaveFileDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    bool execute() override { return show(true); }
};

// The ORed flags of every set option bit.
uint32_t legacyDialogFlags(uint32_t options);
uint32_t comDialogOptions(uint32_t options);

} // namespace zt
