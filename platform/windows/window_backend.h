#pragma once
// WindowBackend: the platform half of a NativeWindow. The window asks its backend for every
// change and query; an operation answering bool answers false when it did not make the change,
// and the window then records the change itself as a window event. The backend reports what the
// system did as window events too. The base behaves as a backend without a native window: it
// takes no change and answers from the window's own state.
#include <cstdint>
#include <utility>

#include "drawing/color/color.h"
#include "drawing/color/font_record.h"
#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "host/winsys/types.h"
#include "imaging/pictures/image.h"

namespace zt {

class NativeWindow;

// What the input method's composition window follows.
struct ImeState {
    bool active = false;
    PixelPoint caret;
    FontSpec font;
};

class WindowBackend : public RefCountedObject {
public:
    // Makes a backend of type B for the window and attaches it: the window owns it from then on
    // and takes its first bounds from initialBounds. B's constructor takes the owner first; a
    // null owner is an assertion failure.
    template <typename B, typename... Args> static B* create(NativeWindow* owner, Args&&... args) {
        Ref<B> backend = Ref<B>::adopt(new B(owner, std::forward<Args>(args)...));
        static_cast<WindowBackend*>(backend.get())->attachToOwner(); // the window takes over the reference
        return backend.detach();
    }

    NativeWindow* owner() const { return owner_; }
    // The backend shown modally over this one's window, or null.
    WindowBackend* modalChild() const { return modalChild_; }
    void setModalChild(WindowBackend* child) { modalChild_ = child; }

    // The owner is active.
    virtual bool isActive();
    // The screen point, in client coordinates, lies inside the client rectangle.
    virtual bool isPointInClient(PixelPoint screenPoint);
    // The window's first outer rectangle; the base gives an empty one.
    virtual void initialBounds(Rect& out);
    virtual bool hasCapture();
    // The base leaves points unchanged.
    virtual PixelPoint clientToScreen(PixelPoint point);
    virtual PixelPoint screenToClient(PixelPoint point);
    virtual bool isWindowAtPoint(PixelPoint screenPoint);
    virtual bool setBounds(const Rect& rect);
    virtual bool setTitle(const String& text);
    virtual bool setCursor(int32_t cursorId);
    virtual bool setVisible(bool visible);
    virtual bool setStandalone(bool standalone);
    virtual bool setTopmost(bool topmost);
    virtual bool setPlacementState(int32_t state);
    virtual bool setWindowType(int32_t type);
    virtual bool setOptions(int32_t options);
    virtual void flash();
    virtual void activate();
    virtual void handleCloseRequest();
    virtual void setCapture();
    virtual void releaseCapture();
    virtual void invalidateAll();
    virtual void invalidateRect(const Rect& rect);
    // The base has no frame: the client area is the owner's size.
    virtual void clientRect(Rect& out);
    virtual PixelPoint clientOffset();
    virtual host::HWND windowHandle();
    // opacity in 1/256 steps, 256 opaque.
    virtual bool setLayeredImage(Image* image, int32_t opacity, bool clicksPassThrough);
    // The accent colour, opaque, once one has been set; defaultFrameColour before.
    virtual Color frameColour();
    virtual int32_t keyState(int32_t virtualKey);
    // Returns when the window has been hidden again.
    virtual void runModal(WindowBackend* ownerBackend);
    // The base shows the owner the normal way.
    virtual void showWithoutActivation(NativeWindow* anchor);
    virtual bool isForeground();
    // kind 0 none, 1 normal, 2 error, 3 paused; fraction 0..1.
    virtual bool setProgress(int32_t kind, float fraction);
    virtual bool setImeState(const ImeState& state);
    virtual bool hasWindow();
    virtual void ensureCreated();
    virtual void recreate();

protected:
    explicit WindowBackend(NativeWindow* owner);

private:
    void attachToOwner();

    NativeWindow* owner_; // not referenced: the window owns its backend
    WindowBackend* modalChild_ = nullptr;
};

} // namespace zt
