/*
 * Three windows are added to the open-file dialog once it is ready: a panel that holds a size
 * label and a picture preview. Each change of selection passes the new path to the preview and
 * writes the picture's dimensions into the label. The window pointers are null before initDone and
 * again after freeWindows, so handlers that can run outside that span test them first.
 */
#include "platform/dialogs/preview_dialog_hook.h"

#include <utility>

#include "foundation/text/numbers.h"
#include "host/kernel/file_system.h"
#include "host/shell/dialogs/common_dialogs.h"
#include "host/winsys/windows.h"
#include "platform/platform_texts.h"

namespace zt {

using namespace host;

namespace {

// The panel starts this far below the client's top; the label and the preview sit at fixed
// places inside it.
constexpr int32_t panelTopGap = 4;
constexpr Rect labelPlace{6, 6, 163, 29};
// The bottom of 0 is not used; initDone puts the panel's height in its place.
constexpr Rect previewPlace{3, 35, 160, 0};

// The parent needs its handle already, so the panel is created before its two children. The caller
// owns the returned object.
template <typename W> W* made(HWND parent) {
    auto* window = new W;
    window->create(parent);
    return window;
}

} // namespace

void PreviewDialogHook::initDone() {
    RECT client{};
    GetClientRect(dialogWindow, &client);
    int32_t left = client.left;
    RECT list{};
    // The file list is a control of the parent dialog, so its screen rectangle is converted to
    // this window's client coordinates. If it cannot be found, the panel starts at the client's
    // left edge.
    if (GetWindowRect(GetDlgItem(GetParent(dialogWindow), lst1), &list)) {
        POINT corner{list.right, list.top};
        ScreenToClient(dialogWindow, &corner);
        left = corner.x;
    }
    panel = made<PreviewPanelWindow>(dialogWindow);
    const Rect panelRect{left, client.top + panelTopGap, client.right, client.bottom};
    panel->setBounds(panelRect);
    sizeLabel = made<PreviewLabelWindow>(panel->handle());
    sizeLabel->setBounds(labelPlace);
    previewWindow = made<ImagePreviewWindow>(panel->handle());
    // Child bounds are relative to the panel: with a client from 0 to 300 the panel runs from 4 to
    // 300, and the preview's bottom becomes 296.
    previewWindow->setBounds({previewPlace.left, previewPlace.top, previewPlace.right, panelRect.height()});
    panel->show(1);
    sizeLabel->show(1);
    previewWindow->show(1);
}

void PreviewDialogHook::selectionChanged() {
    const String path = selectedPath();
    if (path == lastPath || !previewWindow) return;
    // The path is stored before loading, so repeated notices for a file that cannot be shown do
    // not load it again.
    lastPath = path;
    const uint32_t attributes = GetFileAttributesW(path.c_str());
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // picture() may be dereferenced here only because setFile has just returned true.
    if (isFile && previewWindow->setFile(path)) {
        const ImageInfo& info = previewWindow->picture()->info();
        sizeLabel->setTitle(fileDialogTexts.sizePrefix + intToStr(info.width) + fileDialogTexts.sizeSeparator +
                            intToStr(info.height) + fileDialogTexts.sizeSuffix);
    } else {
        previewWindow->clear();
        sizeLabel->setTitle({});
    }
}

void PreviewDialogHook::destroyed() {
    freeWindows();
}

LRESULT PreviewDialogHook::windowProc(RoutedMessage& message) {
    // The dialog can be sized before initDone has made the panel, hence the null test.
    if (message.message == WM_SIZE && panel) {
        RECT client{};
        GetClientRect(dialogWindow, &client);
        Rect panelRect = panel->bounds();
        panelRect.bottom = client.bottom;
        panel->setBounds(panelRect);
        Rect previewRect = previewWindow->bounds();
        previewRect.bottom = panelRect.height();
        previewWindow->setBounds(previewRect);
    }
    return FileDialogHook::windowProc(message);
}

void PreviewDialogHook::freeWindows() {
    // The children go before the panel, because destroying a parent window also destroys its child
    // windows. Both destroyed and teardown come here, and each exchange leaves null for the later
    // call.
    RefCountedObject::free(std::exchange(previewWindow, nullptr));
    RefCountedObject::free(std::exchange(sizeLabel, nullptr));
    RefCountedObject::free(std::exchange(panel, nullptr));
}

void PreviewDialogHook::teardown() {
    freeWindows();
    FileDialogHook::teardown();
}

} // namespace zt
