#pragma once
// HiddenToolWindow: an object with a hidden tool window of its own, made on demand, that exists
// only to receive messages or to serve as a focus or cooperative-level window (the Direct3D
// device manager and the sound output keep one). Its messages reach handleMessage through a
// subclass. Main thread only.
#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref_counted_object.h"
#include "host/winsys/types.h"
#include "platform/system/notification_hub.h"

namespace zt {

class HiddenToolWindow : public RefCountedObject {
public:
    // Makes the window when there is none: a popup tool window of the hidden tool windows' class,
    // without title, size or parent.
    void ensureCreated();
    // Makes the window when needed and moves it, still hidden, to the rectangle.
    void placeHidden(const Rect& rect);
    void destroyWindow();
    // 0 until created and after the window is destroyed.
    host::HWND handle() const { return handle_; }

    // The default answers with the default window procedure.
    virtual void handleMessage(MessageRecord& record);

protected:
    // Destroys the window when it exists and undoes the subclassing.
    void teardown() override;

private:
    friend host::LRESULT hiddenToolWindowClassProc(host::HWND window, host::UINT message, host::WPARAM wParam,
                                                   host::LPARAM lParam);
    static host::LRESULT subclassHandler(void* data, RoutedMessage& message);

    host::HWND handle_ = 0;
    host::HWND subclassedWindow_ = 0;
    host::WNDPROC savedProcedure_ = nullptr;
};

// The class procedure of the hidden tool windows: the first message of the window being created
// gives the window to its object; without one being created it answers 0.
host::LRESULT hiddenToolWindowClassProc(host::HWND window, host::UINT message, host::WPARAM wParam,
                                        host::LPARAM lParam);

// Module end: unregisters the class once registered.
void finishHiddenToolWindows();

} // namespace zt
