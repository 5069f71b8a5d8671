#pragma once
// The preview panel's windows of the legacy open-file dialog: a plain panel, a size label over
// the system's STATIC class, and ImagePreviewWindow, which loads a picture file and paints it
// fitted and centred over the button face. Main thread only.
#include "foundation/core/types.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/dib_section.h"
#include "platform/windows/hosted_window.h"

namespace zt {

struct PreviewClickCallback {
    void (*function)(void* data) = nullptr;
    void* data = nullptr;
};

class PreviewLabelWindow : public HostedWindow {
public:
    PreviewClickCallback clicked;

    // The child style, 31 x 13, transparent.
    void defaultCreateParams(HostedWindowParams& out) override;
    // The STATIC class's attributes, looked up without and then with the program's instance;
    // raises the system's error when neither has it.
    void classDescription(host::WNDCLASSEXW& out) override;
    // Never erased apart; a click released inside the label while it holds the capture calls the
    // callback.
    host::LRESULT handleMessage(RoutedMessage& message) override;
};

class PreviewPanelWindow : public HostedWindow {
public:
    void classDescription(host::WNDCLASSEXW& out) override;
};

class ImagePreviewWindow : public PreviewPanelWindow {
public:
    // Clears, then loads the file through the loader registry; true when a picture was loaded.
    bool setFile(const String& path);
    // Frees the picture and the rendered section and invalidates the window (no erase).
    void clear();

    ImageHandle* picture() const { return picture_; }
    // The fitted picture of the current size; null until painted, and after a resize.
    DibSection* rendered() const { return rendered_; }

    host::LRESULT handleMessage(RoutedMessage& message) override;

protected:
    void teardown() override;

private:
    void paint();

    ImageHandle* picture_ = nullptr;
    DibSection* rendered_ = nullptr;
};

} // namespace zt
