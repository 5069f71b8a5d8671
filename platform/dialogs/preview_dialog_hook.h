#pragma once
// The legacy open-file dialog's hook with the picture preview panel: a panel to the right of the
// dialog's file list, holding a size label and the preview of the selected file.
#include "platform/dialogs/file_dialog_hook.h"
#include "platform/dialogs/image_preview_window.h"

namespace zt {

class PreviewDialogHook : public FileDialogHook {
public:
    using FileDialogHook::FileDialogHook;

    PreviewPanelWindow* panel = nullptr;
    PreviewLabelWindow* sizeLabel = nullptr;
    ImagePreviewWindow* previewWindow = nullptr;

    // Makes and shows the three windows.
    void initDone() override;
    // A new existing picture is shown with its size; anything else clears the preview.
    void selectionChanged() override;
    void destroyed() override;
    // WM_SIZE: the panel follows the client's bottom, the preview the panel's.
    host::LRESULT windowProc(RoutedMessage& message) override;

protected:
    void teardown() override;

private:
    void freeWindows();
};

} // namespace zt
