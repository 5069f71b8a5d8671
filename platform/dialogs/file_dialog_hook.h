#pragma once
// The object the legacy file dialog's hook procedure drives: on the hook dialog's WM_INITDIALOG
// the procedure takes the object waiting in currentDialogHook, subclasses the hook dialog with
// it, and from then on its notifications reach the object's operations. Main thread only.
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "host/winsys/types.h"
#include "platform/system/notification_hub.h"

namespace zt {

class FileDialogHook : public RefCountedObject {
public:
    explicit FileDialogHook(host::HWND owner)
        : ownerWindow(owner) {}

    host::HWND ownerWindow = 0;
    host::HWND dialogWindow = 0;
    host::WNDPROC replacedProcedure = nullptr;
    String lastPath;

    virtual void selectionChanged() {}
    virtual void folderChanged() {}
    virtual void initDone() {}
    virtual void destroyed() {}
    // WM_DESTROY and the three notifications call the operations; WM_INITDIALOG answers 0; every
    // other message then goes on to the replaced procedure.
    virtual host::LRESULT windowProc(RoutedMessage& message);

    // The path selected in the dialog (the hook dialog's parent), at most 260 units.
    String selectedPath();

protected:
    // Gives the hook dialog its replaced procedure back.
    void teardown() override;

private:
    friend host::UINT_PTR fileDialogHookProc(host::HWND dialog, host::UINT message, host::WPARAM wParam,
                                             host::LPARAM lParam);
    static host::LRESULT route(void* data, RoutedMessage& message);
};

// The hook object of the dialog being opened: set just before the dialog call, taken and cleared
// by the hook procedure on the dialog's WM_INITDIALOG.
extern FileDialogHook* currentDialogHook;

// Acts only on WM_INITDIALOG; every other message gives 0.
host::UINT_PTR fileDialogHookProc(host::HWND dialog, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);

} // namespace zt
