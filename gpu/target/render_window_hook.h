#pragma once
// RenderWindowHook: the child window over a window's target area into which a windowed device
// presents. It paints through the window's repaint request and hands the mouse and the cursor
// to the window it covers, so that the window behaves as if the hook were not there.
#include "platform/windows/hosted_window.h"

namespace zt {

class ViewportSubject;

class RenderWindowHook : public HostedWindow {
public:
    // create(parentHandle()) makes it a child of the window's handle.
    explicit RenderWindowHook(ViewportSubject* window);
    // The window's hook, or null.
    static RenderWindowHook* of(ViewportSubject* window);

    void classDescription(host::WNDCLASSEXW& out) override;
    host::LRESULT handleMessage(RoutedMessage& message) override;

    host::HWND parentHandle() const { return parent_; }
    bool erasePending() const { return erasePending_; }

private:
    ViewportSubject* window_ = nullptr;
    host::HWND parent_ = 0;
    bool erasePending_ = true;
};

} // namespace zt
