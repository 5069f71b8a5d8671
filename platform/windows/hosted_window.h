#pragma once
// HostedWindow: an object that owns a child (or owned) window of a window class named after the
// object's class. The class is registered with windowClassProc, which hands the window being
// created to its object and subclasses it, so that every later message reaches the object's
// handleMessage. The render-window hook and the file dialogs' windows derive from it. Main
// thread only.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "host/winsys/types.h"
#include "platform/system/notification_hub.h"

namespace zt {

struct HostedWindowParams {
    String title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    void* creationParam = nullptr;
};

class HostedWindow : public RefCountedObject {
public:
    // Makes the window as a window of parent, with the parent's font. Raises the system's error
    // when the window cannot be made.
    void create(host::HWND parent);
    // The normal-position rectangle of the window's placement.
    Rect bounds();
    void setBounds(const Rect& rect);
    void setTitle(const String& text);
    // 0 hides the window, 1 shows it (hostedWindowShowCommands).
    void show(int32_t showIndex);

    // 0 until created and after the window is gone.
    host::HWND handle() const { return handle_; }
    // The last font set with WM_SETFONT; 0 for none.
    host::WPARAM font() const { return font_; }
    const String& windowClassName() const { return className_; }

    // All zero, style WS_CHILD.
    virtual void defaultCreateParams(HostedWindowParams& out);
    // Filled by each subclass: its class styles and the procedure that messages the object does
    // not answer go to. The record comes with its size, the object's class name and the program's
    // module instance.
    virtual void classDescription(host::WNDCLASSEXW& out) = 0;
    // Remembers and answers the font; everything else goes to the class description's procedure.
    virtual host::LRESULT handleMessage(RoutedMessage& message);

protected:
    // Destroys the window while the handle is set; a window being destroyed already only lets
    // go of the object.
    void teardown() override;

private:
    friend host::LRESULT windowClassProc(host::HWND window, host::UINT message, host::WPARAM wParam,
                                         host::LPARAM lParam);

    // The subclass handler: handleMessage, and the handle cleared once the window is destroyed.
    static host::LRESULT subclassHandler(void* data, RoutedMessage& message);
    void createWindow(host::HWND parent);
    host::LRESULT passOn(const RoutedMessage& message);

    host::HWND handle_ = 0;
    host::WPARAM font_ = 0;
    host::WNDPROC defaultProcedure_ = nullptr;
    host::WNDPROC savedProcedure_ = nullptr;
    String className_;
};

// The procedure hosted windows' classes are registered with: the first message of the window
// being created gives the window to its object; without one being created it answers 0.
host::LRESULT windowClassProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);

} // namespace zt
