#pragma once
// What the user interface asks for files and folders with: three request objects made by three
// replaceable factory hooks, whose execute shows the native dialog for the owner and brings the
// chosen paths back. Module start installs the Windows implementations. Main thread only.
#include <cstdint>

#include "foundation/containers/keyed_list.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "host/winsys/types.h"

namespace zt {

class Control;
class NativeWindow;

class FileRequest : public RefCountedObject {
public:
    // The top-level window that owns the dialog, or null; the second reference is the owner's
    // too (the dialogs do not read it).
    FileRequest(NativeWindow* ownerWindow, NativeWindow* secondOwnerWindow)
        : owner(ownerWindow)
        , secondOwner(secondOwnerWindow) {}

    NativeWindow* owner;
    NativeWindow* secondOwner;

    // True when the user confirmed.
    virtual bool execute(Control* parent) = 0;
};

class OpenFileRequest : public FileRequest {
public:
    OpenFileRequest(NativeWindow* ownerWindow, NativeWindow* secondOwnerWindow);

    // The chosen paths; owned, created with the request.
    KeyedList* results = nullptr;
    // Bit 0: several files may be chosen.
    uint32_t flags = 0;
    String fileName;
    String initialFolder;
    String filters;
    int32_t filterIndex = 0;

    bool execute(Control* parent) override;

protected:
    void teardown() override;
};

class SaveFileRequest : public FileRequest {
public:
    using FileRequest::FileRequest;

    // In and out.
    String fileName;
    // Bit 0: ask before overwriting.
    uint32_t flags = 0;
    String filters;
    int32_t filterIndex = 0;
    String initialFolder;
    String defaultExtension;

    bool execute(Control* parent) override;
};

class FolderRequest : public FileRequest {
public:
    using FileRequest::FileRequest;

    // In and out.
    String folder;

    bool execute(Control* parent) override;
};

using OpenFileRequestFactory = OpenFileRequest* (*)(NativeWindow* owner);
using FolderRequestFactory = FolderRequest* (*)(NativeWindow* owner);
using SaveFileRequestFactory = SaveFileRequest* (*)(NativeWindow* owner);

extern OpenFileRequestFactory openFileRequestFactory;
extern FolderRequestFactory folderRequestFactory;
extern SaveFileRequestFactory saveFileRequestFactory;

// The owner's window, or for none the form window that holds the parent control. The toolkit's
// windows are not here yet, so a parent control gives 0 (the dialog then takes the application's
// hidden window).
host::HWND dialogOwnerWindow(NativeWindow* owner, Control* parent);

// Module start: the Windows implementations in the three hooks, and the shell's dialogs
// registered.
void startFileDialogModule();
void stopFileDialogModule();

} // namespace zt
